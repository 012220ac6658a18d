#pragma once

#include <functional>
#include <vector>

#include <QDialog>

#include "SerialPorts.h"

struct AppState;
class QComboBox;
class QLineEdit;
class QPushButton;

// The choice of link: USB, a serial port from the list, or the network at
// an IP address. It opens nothing; the opener reads the choice.
class CConnectDlg : public QDialog {
    Q_OBJECT
public:
    enum class Choice { None, Usb, Serial, Network };
    using PortSource = std::function<std::vector<SerialPortEntry>()>;

    // portName: the port chosen last time (empty at first). ports: how the
    // serial ports are found (the system's, or a test's).
    CConnectDlg(AppState& state, const QString& portName, PortSource ports, QWidget* parent = nullptr);

    Choice Chosen() const { return Result; }
    bool NetworkChosen() const { return Result == Choice::Network; }
    QString PortName() const { return Port; }

    // A dotted quad of four numbers 0..255, written plainly ("010.1.1.1" reads
    // as "10.1.1.1"); empty when the text is not one.
    static QString NormalisedAddress(const QString& text);

    static const QString& NoComMessage();
    static const QString& BadAddressMessage();

private:
    void FillPortList();
    void UsbOk();
    void ComOk();
    void NetworkOk();

    AppState& State;
    PortSource Ports;
    QString Port;
    Choice Result = Choice::None;
    bool Filling = false;
    QComboBox* PortList;
    QLineEdit* Address;
};
