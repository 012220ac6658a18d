#pragma once

#include <memory>

#include <QString>

#include "ClientSocket.h"

class CSimDevice;
class CSimServer;

// `qb760 --demo` and `qb760ctl --demo`: a simulated QB760 in the process,
// listening on free loopback ports, with six programs worth looking at.
class DemoDevice {
public:
    DemoDevice();
    ~DemoDevice();

    // false with `error` set when it cannot listen.
    bool Start(QString& error);
    // The network settings that reach it.
    NetworkSettings Network() const;
    CSimDevice& Device() { return *Sim; }

    // Names, crossovers and EQ for the six programs.
    static void SeedPrograms(CSimDevice& device);

private:
    std::unique_ptr<CSimDevice> Sim;
    std::unique_ptr<CSimServer> Server;
};
