// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/AnswerTiming.h"

#include "core/comm/InstrumentFrames.h"

#include <string_view>

namespace zarn {

// Both conditions must hold. For example, 12 answers averaging 20 ms against a line need of 5 ms
// differ by 15 ms, which is at least 8, so this is slow; with only 9 answers it is never slow.
bool AnswerTiming::slow() const {
    return answers >= MinTimedAnswers && answerMs - lineMs >= SlowAnswerMs;
}

void TimedPort::endAnswer() {
    // A "next record" that got no byte back adds nothing. The time runs to the last byte read, not
    // to this call.
    if (timing_ && answerBytes_ > 0) {
        ++answers_;
        answerMs_ += std::chrono::duration<double, std::milli>(lastReadAt_ - sentAt_).count();
        lineBytes_ += requestBytes_ + answerBytes_;
    }
    timing_ = false;
}

int TimedPort::readBytes(uint8_t* buffer, int n) {
    const int got = port_.readBytes(buffer, n);
    if (got > 0 && timing_) {
        lastReadAt_ = Clock::now();
        answerBytes_ += static_cast<uint64_t>(got);
    }
    return got;
}

int TimedPort::writeBytes(const uint8_t* buffer, int n) {
    // Closing the previous answer here makes each answer end where the next command begins.
    endAnswer();
    const int sent = port_.writeBytes(buffer, n);
    const std::string_view bytes(reinterpret_cast<const char*>(buffer),
                                 static_cast<size_t>(n > 0 ? n : 0));
    // Only writes that begin with the three bytes of frames::NextRecord start timing. A shorter
    // write gives a shorter view, which never matches.
    if (sent > 0 && bytes.substr(0, 3) == frames::NextRecord) {
        timing_ = true;
        sentAt_ = Clock::now();
        requestBytes_ = static_cast<uint64_t>(sent);
        answerBytes_ = 0;
    }
    return sent;
}

AnswerTiming TimedPort::timing() const {
    AnswerTiming t;
    t.answers = answers_;
    if (answers_ == 0)
        return t;
    t.answerMs = answerMs_ / answers_;
    // A byte on the line is 11 bits here (a start bit, 8 data bits, 2 stop bits).
    const int speed = port_.lineSettings().speed();
    if (speed > 0)
        t.lineMs = static_cast<double>(lineBytes_) * 11 * 1000 / speed / answers_;
    return t;
}

} // namespace zarn
