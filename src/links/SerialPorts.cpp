#include "SerialPorts.h"

#include <QSerialPortInfo>

SerialPortEntry MakeSerialPortEntry(const QString& portName, const QString& devicePath, bool hasUsbIds,
                                    const QString& description) {
    SerialPortEntry entry;
    entry.PortName = portName;
    entry.DevicePath = devicePath;
    // udev gives USB ids to USB adapters only; the kernel's USB serial drivers
    // name their ports ttyUSB and ttyACM even when udev says nothing.
    entry.IsUsb = hasUsbIds || portName.startsWith(QLatin1String("ttyUSB")) ||
                  portName.startsWith(QLatin1String("ttyACM"));
    entry.Description = description.trimmed().isEmpty() ? portName : description.trimmed();
    return entry;
}

std::vector<SerialPortEntry> EnumerateSerialPorts() {
    std::vector<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.portName().isEmpty())
            continue;
        ports.push_back(MakeSerialPortEntry(info.portName(), info.systemLocation(),
                                            info.hasVendorIdentifier() && info.hasProductIdentifier(),
                                            info.description()));
    }
    return ports;
}

PortListChoice FillPortList(const std::vector<SerialPortEntry>& ports, const QString& rememberedPort) {
    PortListChoice choice;
    for (const SerialPortEntry& port : ports) {
        if (!port.PortName.isEmpty())
            choice.Entries.push_back(port.PortName);
    }
    if (choice.Entries.isEmpty()) {
        choice.Entries.push_back(NoPortEntry);
        choice.PortName = NoPortEntry;
        return choice;
    }
    if (const qsizetype exact = choice.Entries.indexOf(rememberedPort);
        exact >= 0 && !rememberedPort.isEmpty()) {
        choice.Selected = static_cast<int>(exact);
        choice.PortName = rememberedPort;
        return choice;
    }
    for (const SerialPortEntry& port : ports) {
        if (port.IsUsb && !port.PortName.isEmpty()) {
            choice.Selected = static_cast<int>(choice.Entries.indexOf(port.PortName));
            choice.PortName = port.PortName;
            return choice;
        }
    }
    choice.Selected = 0;
    choice.PortName = choice.Entries.front();
    return choice;
}
