#include <cstdio>
#include <iostream>

#include "CtlCommon.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CtlIo io;
    io.Out.Live = &std::cout;
    io.Err.Live = &std::cerr;
    return RunCtl(args, io);
}
