#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include "Link.h"

// The serial link: 9600 baud, 8 data bits, no parity, one stop bit, no flow
// control. Received bytes are emitted on the thread that owns the object.
class CSerial : public QObject, public Link {
    Q_OBJECT

public:
    static constexpr qint32 BaudRate = 9600;

    explicit CSerial(QObject* parent = nullptr);
    ~CSerial() override;

    // Closes the port if open, then opens `port` (a name such as ttyUSB0 or a
    // path) and configures it. On failure the port is closed again and
    // `fault` says why.
    bool Open(const QString& port, LinkFault& fault);
    bool IsOpen() const { return Port.isOpen(); }
    QString PortName() const { return Port.portName(); }

    // How long a close waits for written bytes to leave, checked every poll.
    static constexpr int DrainPollMs = 10;
    static constexpr int DrainLimitMs = 1000;

    LinkKind Kind() const override { return LinkKind::Serial; }
    bool Write(std::span<const std::uint8_t> bytes) override;
    // Lets what was written leave the PC first (at most DrainLimitMs, without
    // blocking), then closes; nothing is reported from then on. Closing an
    // unopened port does nothing; Closed is not emitted.
    void Close() override;
    // Still letting written bytes out after Close.
    bool IsDraining() const { return Drain.isActive(); }

signals:
    void BytesReceived(const QByteArray& bytes);
    // The port went away while open (adapter unplugged, terminal closed); the
    // port is already closed. The failure is LinkFailure::Lost.
    void Closed();

private:
    void OnReadyRead();
    void OnError(QSerialPort::SerialPortError error);
    bool Drained();
    void DrainStep();
    void CloseNow();

    QSerialPort Port;
    QTimer Drain;
    int DrainPolls = 0;
    bool Closing = false;
};
