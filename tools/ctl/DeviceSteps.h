#pragma once

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "CtlCommon.h"
#include "DeviceArgs.h"
#include "DeviceRun.h"

// A device command as a step of a run: alone (one link for it) or as a line
// of a batch (one link for all the lines). What it checks of its words comes
// before anything is connected; what it reads of files comes before anything
// is sent for it (alone: before connecting; in a batch: at its turn, so an
// earlier line may have written them).
class DeviceStep {
public:
    virtual ~DeviceStep() = default;

    // diff of two files and eq-import into a file work without a device.
    virtual bool NeedsLink() const { return true; }
    // Alone, before the link opens (monitor: the watching).
    virtual void BeforeRun(DeviceRun& /*run*/) {}
    // recall and diff leave the device on its program while connecting: a
    // switch to program 1 first would be heard, or would be what is compared.
    virtual bool KeepsProgram() const { return false; }
    // The files it reads. ExitOk, or the status with its message written.
    virtual int Prepare(CtlIo& /*io*/) { return ExitOk; }
    // Its turn on the synchronised link (`run` null for a step that needs
    // none): the work is queued. ExitOk, or the status with its message.
    virtual int Start(DeviceRun* run, CtlIo& io) = 0;
    // Asked after every tick and reply until it holds.
    virtual bool Finished(DeviceRun& /*run*/) { return true; }
    // Once the device has answered it all: the output, and the status.
    virtual int Report(DeviceRun* /*run*/, CtlIo& /*io*/) { return ExitOk; }
    // The line before the link's message when the link fails during it.
    virtual std::string Note(const RunProgress& /*p*/) const { return {}; }
    // What a batch says of a status other than ExitOk that came with no
    // message of its own (a diff that found differences).
    virtual std::string Outcome(int status) const;
};

// The steps of the device commands by name, from the words after the name:
// info, read-all, store, send-set, set, copy, recall, diff, monitor and
// eq-import.
// `link`: a LINK was given. `args` gets the options every device command
// takes. Null, with a usage message, when the words are wrong.
std::unique_ptr<DeviceStep> MakeDeviceStep(const std::string& command, const std::vector<std::string>& words,
                                           bool link, bool json, DeviceArgs& args, std::string& error);
// The step for DeviceRun. `prepare`: Prepare runs at its turn (a batch);
// alone, the caller has run it before connecting.
RunStep AsRunStep(DeviceStep& step, DeviceRun& run, CtlIo& io, bool prepare);

// One step alone: its link from the options (none for one that needs none).
// `prepared`: the caller has run Prepare already.
int RunStepAlone(const CtlOptions& options, const DeviceArgs& args, DeviceStep& step, CtlIo& io,
                 bool prepared = false);

// The commands that live in their own files.
std::unique_ptr<DeviceStep> MakeEqImportStep(const std::vector<std::string>& words, bool link,
                                             DeviceArgs& args, std::string& error);
std::unique_ptr<DeviceStep> MakeDiffStep(const DeviceArgs& args, bool link, bool json, std::string& error);

// The event loop the links need; none when the caller (a test) has one.
std::unique_ptr<QCoreApplication> EnsureCoreApplication();
