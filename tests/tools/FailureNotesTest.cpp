// The line a device command adds when it fails part-way: what the device
// holds now, at the edges of each kind of work.
#include <gtest/gtest.h>

#include "FailureNotes.h"

namespace {

RunProgress Before(long long connect) {
    return {false, connect, 0};
}
RunProgress After(long long acknowledged) {
    return {true, 13, acknowledged};
}

struct NoteCase {
    std::string Got;
    const char* Expected;
};

TEST(FailureNotes, SayHowFarTheWorkGotAndWhatTheDeviceHolds) {
    const NoteCase cases[] = {
        {StoreNote(3, false, Before(9)),
         "store program 3: 0 of 7 frames acknowledged; the link failed while connecting (9 of 13 frames "
         "acknowledged), so program 3 on the device is unchanged"},
        {StoreNote(3, false, After(0)),
         "store program 3: 0 of 7 frames acknowledged; program 3 on the device is incomplete"},
        {StoreNote(6, true, After(6)),
         "store program 6: 6 of 7 frames acknowledged; program 6 on the device is incomplete"},
        {StoreNote(3, true, After(7)),
         "store program 3: 7 of 7 frames acknowledged; program 3 stored; the read-back failed, so it is "
         "not verified"},
        {SendSetNote(After(6)),
         "send-set: 6 of 42 frames acknowledged; program 1 on the device is incomplete"},
        {SendSetNote(After(7)),
         "send-set: 7 of 42 frames acknowledged; program 1 stored, program 2 on the device is incomplete"},
        {SendSetNote(After(41)),
         "send-set: 41 of 42 frames acknowledged; programs 1 to 5 stored, program 6 on the device is "
         "incomplete"},
        {SendSetNote(After(42)), "send-set: 42 of 42 frames acknowledged; all six programs stored"},
        {SendSetNote(Before(0)),
         "send-set: 0 of 42 frames acknowledged; the link failed while connecting (0 of 13 frames "
         "acknowledged), so the programs on the device are unchanged"},
        {ReadAllNote("all.dia", After(35)),
         "read-all: 35 of 36 frames acknowledged; all.dia was not written"},
        {ChangesNote("set", 1, After(0)),
         "set: 0 of 1 frame acknowledged; not all of the changes reached the device"},
        {ChangesNote("eq-import", 6, After(6)),
         "eq-import: 6 of 6 frames acknowledged; every change reached the device"},
        {MonitorNote(After(1), 8.05), "monitor: 1 status poll answered; none in the last 8.1 s"},
        {MonitorNote(After(0), -1), "monitor: 0 status polls answered before the link failed"},
        {InfoNote(Before(12)),
         "info: 12 of 13 frames acknowledged; the link failed before the names and the current program "
         "were read"},
    };
    for (const NoteCase& c : cases)
        EXPECT_EQ(c.Got, c.Expected);
}

} // namespace
