#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "AppState.h"
#include "ConnectDlg.h"
#include "GuiTestApp.h"

namespace {
std::vector<SerialPortEntry> Ports(std::initializer_list<std::pair<const char*, bool>> ports) {
    std::vector<SerialPortEntry> out;
    for (const auto& [name, usb] : ports)
        out.push_back(MakeSerialPortEntry(
            QString::fromLatin1(name), QStringLiteral("/dev/") + QString::fromLatin1(name), usb, QString()));
    return out;
}

class ConnectDialogTest : public ::testing::Test {
protected:
    void Open(const QString& remembered, std::vector<SerialPortEntry> ports) {
        State.LinkIsSerial = true; // left from an earlier connection
        Dlg = std::make_unique<CConnectDlg>(State, remembered, [ports] { return ports; });
        Dlg->open();
    }
    QPushButton* Button(const char* name) { return Dlg->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QComboBox* List() { return Dlg->findChild<QComboBox*>(QStringLiteral("portList")); }
    QMessageBox* Message() { return Dlg->findChild<QMessageBox*>(QStringLiteral("message")); }

    QApplication& App = GuiTestApp();
    AppState State;
    std::unique_ptr<CConnectDlg> Dlg;
};

TEST_F(ConnectDialogTest, WithoutPortsComOkSaysSoAndTheDialogStays) {
    Open({}, {});
    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(List()->currentText(), QStringLiteral("NULL"));
    QTest::mouseClick(Button("comOk"), Qt::LeftButton);
    ASSERT_NE(Message(), nullptr);
    EXPECT_EQ(Message()->text(), QStringLiteral("can't Open the Com"));
    EXPECT_TRUE(Dlg->isVisible());
    EXPECT_FALSE(State.LinkIsSerial || State.LinkIsNetwork || State.LinkIsUsb);
}

TEST_F(ConnectDialogTest, AUsbAdapterIsPreselectedFirstTimeAndTheLastPortAfterwards) {
    const auto ports = Ports({{"ttyS0", false}, {"ttyUSB0", true}});
    Open({}, ports);
    EXPECT_EQ(List()->currentText(), QStringLiteral("ttyUSB0"));
    QTest::mouseClick(Button("comOk"), Qt::LeftButton);
    EXPECT_EQ(Dlg->result(), QDialog::Accepted);
    EXPECT_EQ(Dlg->Chosen(), CConnectDlg::Choice::Serial);
    EXPECT_EQ(Dlg->PortName(), QStringLiteral("ttyUSB0"));
    EXPECT_TRUE(State.LinkIsSerial);

    Open(QStringLiteral("ttyS0"), ports);
    EXPECT_EQ(List()->currentText(), QStringLiteral("ttyS0"));
    EXPECT_EQ(Dlg->PortName(), QStringLiteral("ttyS0"));
}

struct AddressCase {
    const char* Typed;
    bool Accepted;
    const char* Stored;
    friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.Typed; }
};

class AddressTest : public ConnectDialogTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTest, NetworkOkTakesOnlyAWholeAddress) {
    const AddressCase& c = GetParam();
    Open({}, {});
    QLineEdit* ip = Dlg->findChild<QLineEdit*>(QStringLiteral("ipAddress"));
    ip->setText(QString::fromLatin1(c.Typed));
    QTest::mouseClick(Button("networkOk"), Qt::LeftButton);
    EXPECT_EQ(State.DeviceAddress, c.Stored);
    EXPECT_EQ(State.LinkIsNetwork, c.Accepted);
    EXPECT_FALSE(State.LinkIsSerial || State.LinkIsUsb);
    if (c.Accepted) {
        EXPECT_EQ(Dlg->Chosen(), CConnectDlg::Choice::Network);
    } else {
        ASSERT_NE(Message(), nullptr);
        EXPECT_EQ(Message()->text(), CConnectDlg::BadAddressMessage());
        EXPECT_TRUE(Dlg->isVisible());
        EXPECT_EQ(ip->text(), QString::fromLatin1(c.Typed)) << "what was typed is kept for correcting";
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressTest,
                         ::testing::Values(AddressCase{"192.168.1.50", true, "192.168.1.50"},
                                           AddressCase{"010.1.2.003", true, "10.1.2.3"},
                                           AddressCase{"300.1.2.3", false, "10.10.100.254"},
                                           AddressCase{"10.10.100", false, "10.10.100.254"}));

TEST_F(ConnectDialogTest, CancelLeavesEveryLinkKindCleared) {
    for (const char* cancel : {"usbCancel", "comCancel", "networkCancel"}) {
        Open({}, Ports({{"ttyS0", false}}));
        QTest::mouseClick(Button(cancel), Qt::LeftButton);
        EXPECT_EQ(Dlg->result(), QDialog::Rejected) << cancel;
        EXPECT_FALSE(State.LinkIsSerial || State.LinkIsNetwork || State.LinkIsUsb) << cancel;
    }
    Open({}, {});
    QTest::mouseClick(Button("usbOk"), Qt::LeftButton);
    EXPECT_TRUE(State.LinkIsUsb);
    EXPECT_FALSE(State.LinkIsSerial || State.LinkIsNetwork);
}
} // namespace
