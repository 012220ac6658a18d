#include "Serial.h"

#include <sys/ioctl.h>
#include <termios.h>

CSerial::CSerial(QObject* parent) : QObject(parent) {
    connect(&Port, &QSerialPort::readyRead, this, &CSerial::OnReadyRead);
    connect(&Port, &QSerialPort::errorOccurred, this, &CSerial::OnError);
    Drain.setInterval(DrainPollMs);
    connect(&Drain, &QTimer::timeout, this, &CSerial::DrainStep);
}

CSerial::~CSerial() {
    // No signals to a half-destroyed owner.
    Port.disconnect(this);
    Port.close();
}

bool CSerial::Open(const QString& port, LinkFault& fault) {
    CloseNow();
    fault = {LinkFailure::CouldNotOpen, port.toStdString()};
    Port.setPortName(port);
    if (!Port.open(QIODevice::ReadWrite)) {
        switch (Port.error()) {
        case QSerialPort::DeviceNotFoundError:
            fault.Failure = LinkFailure::NotFound;
            break;
        case QSerialPort::PermissionError:
            fault.Failure = LinkFailure::NoPermission;
            break;
        default:
            break;
        }
        return false;
    }
    const bool configured = Port.setBaudRate(BaudRate) && Port.setDataBits(QSerialPort::Data8) &&
                            Port.setParity(QSerialPort::NoParity) && Port.setStopBits(QSerialPort::OneStop) &&
                            Port.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        fault.Failure = LinkFailure::SettingsRefused;
        Port.close();
        return false;
    }
    Port.clearError();
    return true;
}

bool CSerial::Write(std::span<const std::uint8_t> bytes) {
    if (!Port.isOpen())
        return false;
    // Queued for the port; a failed write shows only as a missing answer.
    const qint64 written =
        Port.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return written == static_cast<qint64>(bytes.size());
}

// A write is only queued in Qt's buffer until the event loop runs, and the
// line sends at 9600 baud: closing at once would drop the frame just written
// (the last frame of a store, when the link closes after it).
void CSerial::Close() {
    if (!Port.isOpen() || Closing)
        return;
    Closing = true;
    Port.flush();
    if (Drained()) {
        CloseNow();
        return;
    }
    DrainPolls = 0;
    Drain.start();
}

bool CSerial::Drained() {
    if (Port.bytesToWrite() > 0)
        return false;
    // Bytes the driver still holds for the line.
    int queued = 0;
#ifdef TIOCOUTQ
    if (::ioctl(static_cast<int>(Port.handle()), TIOCOUTQ, &queued) != 0)
        queued = 0;
#endif
    return queued == 0;
}

void CSerial::DrainStep() {
    Port.flush();
    if (Drained() || ++DrainPolls * DrainPollMs >= DrainLimitMs)
        CloseNow();
}

void CSerial::CloseNow() {
    Drain.stop();
    Closing = false;
    if (Port.isOpen())
        Port.close();
}

void CSerial::OnReadyRead() {
    const QByteArray bytes = Port.readAll();
    if (!bytes.isEmpty() && !Closing)
        emit BytesReceived(bytes);
}

void CSerial::OnError(QSerialPort::SerialPortError error) {
    // A vanished port keeps reporting these errors for as long as it stays
    // open, so close it at the first one.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!Port.isOpen())
        return;
    const bool closing = Closing;
    CloseNow();
    if (!closing)
        emit Closed();
}
