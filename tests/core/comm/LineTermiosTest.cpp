// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal settings of a line, worked out without a device.
#include "core/comm/LineTermios.h"

#include <gtest/gtest.h>
#include <termios.h>

using namespace zarn;

namespace {

// One row of the parameterised table: the name becomes the instantiation's suffix, `line` is
// handed to termiosFor, and the remaining fields are what the result must hold.
struct TermiosCase {
    const char* name;
    LineSettings line;
    // Expected, over raw 8N2 at 9600 with CREAD and CLOCAL.
    uint32_t cflag;
    uint32_t iflag;
    // Expected in bits per second rather than as a termios speed code, which is why 14400 and
    // 250000 can appear below as plain numbers.
    uint32_t speed;
    bool dtr;
    bool rts;
};

// Starts from default LineSettings and applies one change, so each row stays a single expression;
// the rows pass captureless lambdas, which convert to this function pointer.
LineSettings with(void (*change)(LineSettings&)) {
    LineSettings line;
    change(line);
    return line;
}

// Every expected cflag carries these two: the receiver is enabled and the modem status lines are
// ignored.
constexpr uint32_t Base = CREAD | CLOCAL;

class TermiosFor : public testing::TestWithParam<TermiosCase> {};

// Every case also checks the same fixed parts: no output or local processing, and VMIN 1 with
// VTIME 0, so a read waits for at least one byte and has no inter-byte timer; vstart and vstop
// carry the XON and XOFF characters even when no software flow control is asked for.
TEST_P(TermiosFor, GivesRawTransferWithTheLinesFraming) {
    const auto& c = GetParam();
    const auto t = termiosFor(c.line);
    // Asserted rather than expected, because the checks below dereference the optional.
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->cflag, c.cflag);
    EXPECT_EQ(t->iflag, c.iflag);
    EXPECT_EQ(t->oflag, 0u) << "no output processing";
    EXPECT_EQ(t->lflag, 0u) << "no echo, no line editing, no signals";
    EXPECT_EQ(t->speed, c.speed);
    EXPECT_EQ(t->dtr, c.dtr);
    EXPECT_EQ(t->rts, c.rts);
    EXPECT_EQ(t->vmin, 1);
    EXPECT_EQ(t->vtime, 0);
    EXPECT_EQ(t->vstart, c.line.flowControl.xonChar);
    EXPECT_EQ(t->vstop, c.line.flowControl.xoffChar);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TermiosFor,
    testing::Values(
        TermiosCase{"ProgramsLine", LineSettings{}, Base | CS8 | CSTOPB, 0, 9600, false, false},
        TermiosCase{"OneStopBit", with([](LineSettings& l) { l.stopbits = TVaStopbits::sb1; }),
                    Base | CS8, 0, 9600, false, false},
        TermiosCase{"OneAndAHalfIsTwo", with([](LineSettings& l) {
                        // Termios has no 1.5 stop bits, so the expected cflag carries CSTOPB (two)
                        // together with CS5.
                        l.stopbits = TVaStopbits::sb15;
                        l.databits = TVaDatabits::db5;
                    }),
                    Base | CS5 | CSTOPB, 0, 9600, false, false},
        TermiosCase{"SixAndSevenBits", with([](LineSettings& l) {
                        // With one stop bit CSTOPB is absent, leaving only the data size CS6 on
                        // top of Base.
                        l.databits = TVaDatabits::db6;
                        l.stopbits = TVaStopbits::sb1;
                    }),
                    Base | CS6, 0, 9600, false, false},
        TermiosCase{"SevenEven", with([](LineSettings& l) {
                        l.databits = TVaDatabits::db7;
                        // Even parity is PARENB without PARODD.
                        l.parity = TVaParity::paEven;
                    }),
                    Base | CS7 | PARENB | CSTOPB, 0, 9600, false, false},
        TermiosCase{"OddChecked", with([](LineSettings& l) {
                        // Only parityCheck adds INPCK to iflag; the even, mark and space rows
                        // enable parity yet expect iflag 0.
                        l.parity = TVaParity::paOdd;
                        l.parityCheck = true;
                    }),
                    Base | CS8 | PARENB | PARODD | CSTOPB, INPCK, 9600, false, false},
        TermiosCase{"Mark", with([](LineSettings& l) { l.parity = TVaParity::paMark; }),
                    Base | CS8 | PARENB | CMSPAR | PARODD | CSTOPB, 0, 9600, false, false},
        TermiosCase{"Space", with([](LineSettings& l) { l.parity = TVaParity::paSpace; }),
                    Base | CS8 | PARENB | CMSPAR | CSTOPB, 0, 9600, false, false},
        TermiosCase{"XonXoffBothWaysWithOwnCharacters", with([](LineSettings& l) {
                        // The three flags together give IXON | IXOFF | IXANY, and the characters 1
                        // and 2 must come back as vstart and vstop.
                        l.flowControl.xonXoffIn = true;
                        l.flowControl.xonXoffOut = true;
                        l.flowControl.txContinueOnXoff = true;
                        l.flowControl.xonChar = 1;
                        l.flowControl.xoffChar = 2;
                    }),
                    Base | CS8 | CSTOPB, IXON | IXOFF | IXANY, 9600, false, false},
        TermiosCase{"CtsFlow", with([](LineSettings& l) { l.flowControl.outCtsFlow = true; }),
                    Base | CS8 | CSTOPB | CRTSCTS, 0, 9600, false, false},
        TermiosCase{"RtsHandshake", with([](LineSettings& l) {
                        // An RTS handshake gives the same CRTSCTS as CTS output flow, and it also
                        // expects RTS to be held raised.
                        l.flowControl.controlRts = TVaControlRts::rtsHandshake;
                    }),
                    Base | CS8 | CSTOPB | CRTSCTS, 0, 9600, false, true},
        TermiosCase{"ModemLinesEnabled", with([](LineSettings& l) {
                        // Enabling DTR and RTS raises both lines without touching cflag.
                        l.flowControl.controlDtr = TVaControlDtr::dtrEnabled;
                        l.flowControl.controlRts = TVaControlRts::rtsEnabled;
                    }),
                    Base | CS8 | CSTOPB, 0, 9600, true, true},
        TermiosCase{"DtrHandshakeHoldsDtrRtsToggleDoesNotHoldRts", with([](LineSettings& l) {
                        // A DTR handshake still raises DTR, while RTS toggle leaves RTS down;
                        // cflag is unchanged in both cases.
                        l.flowControl.controlDtr = TVaControlDtr::dtrHandshake;
                        l.flowControl.controlRts = TVaControlRts::rtsToggle;
                    }),
                    Base | CS8 | CSTOPB, 0, 9600, true, false},
        TermiosCase{"SpeedWithoutATermiosCode",
                    with([](LineSettings& l) { l.baudrate = TVaBaudrate::br14400; }),
                    Base | CS8 | CSTOPB, 0, 14400, false, false},
        TermiosCase{"UsersSpeed", with([](LineSettings& l) {
                        // brUser takes its speed from userBaudrate; like 14400 above, 250000 has
                        // no termios code and is expected back as a plain number.
                        l.baudrate = TVaBaudrate::brUser;
                        l.userBaudrate = 250000;
                    }),
                    Base | CS8 | CSTOPB, 0, 250000, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A request that no terminal device can carry gives an empty optional instead of a partial
// setting.
TEST(TermiosForRefuses, LinesNoTerminalDeviceCarries) {
    LineSettings fourBits;
    fourBits.databits = TVaDatabits::db4;
    EXPECT_FALSE(termiosFor(fourBits));
    LineSettings noSpeed;
    noSpeed.baudrate = TVaBaudrate::brUser; // and userBaudrate 0
    EXPECT_FALSE(termiosFor(noSpeed));
    // A negative user speed is refused as well, not only zero.
    noSpeed.userBaudrate = -5;
    EXPECT_FALSE(termiosFor(noSpeed));
}

// Entry i must belong to enumeration value i, so the table can be indexed by the enum; speedOf and
// baudrateOf must invert each other on every entry.
TEST(BaudrateSpeeds, OneTableBothWays) {
    for (size_t i = 0; i < BaudrateSpeeds.size(); ++i) {
        const auto& entry = BaudrateSpeeds[i];
        EXPECT_EQ(static_cast<size_t>(entry.baudrate), i) << "in enumeration order";
        EXPECT_EQ(speedOf(entry.baudrate), entry.bitsPerSecond);
        EXPECT_EQ(baudrateOf(entry.bitsPerSecond), entry.baudrate);
    }
    EXPECT_EQ(speedOf(TVaBaudrate::br56000), 56000);
    // Speeds with no entry, including 0 and 250000, map to brUser rather than failing.
    EXPECT_EQ(baudrateOf(0), TVaBaudrate::brUser);
    EXPECT_EQ(baudrateOf(250000), TVaBaudrate::brUser);
    // The static_assert shows that speedOf is usable at compile time.
    static_assert(speedOf(TVaBaudrate::br115200) == 115200);
}

} // namespace
