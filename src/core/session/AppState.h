#pragma once

#include <string>

// Every process-wide value of the program. The application owns one and
// passes it by reference; nothing here is global, so each test starts clean.
struct AppState {
    // Offered by the Connect dialog, stored back when the user confirms.
    std::string DeviceAddress = "10.10.100.254";

    // Linked channel pairs: CHA/CHB, Out1/Out2, Out3/Out4.
    bool LinkInputs = false;
    bool LinkOut12 = false;
    bool LinkOut34 = false;

    // Kind of the open (or last chosen) link; exactly one is set.
    bool LinkIsSerial = false;
    bool LinkIsNetwork = false;
    bool LinkIsUsb = false;

    // Program in use on the device, 0..5.
    int CurrentProgram = 0;

    // A USB reply is partly received: the USB tick waits (for a bounded time).
    bool UsbBusy = false;
    // The progress window is shown and fed by progress frames.
    bool ProgressActive = false;
    // The device reported another program; no more status polls, and the
    // link closes after the last store frame.
    bool ProgramChangeClose = false;
    // The user chose to store before disconnecting.
    bool CloseAfterStore = false;
    // The result notices may be shown.
    bool UpNoticeArmed = false;
    bool DownNoticeArmed = false;
    // Network: time-outs since the last answer, reconnections since opening.
    int NetTimeouts = 0;
    int NetReconnects = 0;
    // A result notice is being shown.
    bool NoticeOpen = false;
};
