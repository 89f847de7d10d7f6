// SPDX-License-Identifier: GPL-3.0-or-later
// What the print system says about a queue and a job sent to it. Qt hands a finished job to
// CUPS and does not look at the answer, so a queue that rejects jobs would pass for printed.
#pragma once

#include <optional>
#include <string>

namespace zarn {

// One job's way into a queue: made just before the job starts, asked again after it ended.
class JobSubmission {
public:
    explicit JobSubmission(const std::string& queue);
    // Why the queue does not take jobs now (rejecting, unknown to the print system); nothing
    // when it does, or when there is no print system to ask.
    const std::optional<std::string>& queueRefusal() const { return queueRefusal_; }
    // Why the print system refused the job sent since; nothing when it took it.
    std::optional<std::string> jobRefusal() const;

private:
    std::optional<std::string> queueRefusal_;
};

} // namespace zarn
