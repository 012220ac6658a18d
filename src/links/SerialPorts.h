#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// One serial port as the Connect dialog and `qb760ctl ports` list it.
struct SerialPortEntry {
    QString PortName;   // what the list shows and what is opened, e.g. ttyUSB0
    QString DevicePath; // e.g. /dev/ttyUSB0
    bool IsUsb = false; // provided by a USB adapter
    QString Description;
};

// The serial ports present, in the system's order; busy ports are listed too.
std::vector<SerialPortEntry> EnumerateSerialPorts();

// Builds an entry from what the system reports about one port. A port without
// a description is described by its name.
SerialPortEntry MakeSerialPortEntry(const QString& portName, const QString& devicePath, bool hasUsbIds,
                                    const QString& description);

inline const QString NoPortEntry = QStringLiteral("NULL");

// The Connect dialog's port list: its entries, the selected row and the port
// name that the dialog will open.
struct PortListChoice {
    QStringList Entries;
    int Selected = 0;
    QString PortName;
};

// With no port the list is the single entry "NULL". The remembered port is
// selected only when an entry equals it exactly; otherwise the first USB
// adapter, else the first port, is selected and becomes the port name, so the
// port shown selected is always the one that would be opened.
PortListChoice FillPortList(const std::vector<SerialPortEntry>& ports, const QString& rememberedPort);
