// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/PrintQueue.h"

#ifdef ZARN_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace zarn {

#ifdef ZARN_HAVE_CUPS

namespace {

std::string lastErrorText() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : "error " + std::to_string(int(cupsLastError()));
}

bool lastCallFailed() {
    return cupsLastError() >= IPP_STATUS_ERROR_BAD_REQUEST;
}

std::optional<std::string> askQueue(const std::string& queue) {
    // "name/instance" names an instance of the queue "name".
    const std::string name = queue.substr(0, queue.find('/'));
    if (name.empty())
        return std::nullopt;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!dest)
        return lastCallFailed() ? "the print system does not know it (" + lastErrorText() + ")"
                                : std::string("the print system does not know it");
    std::optional<std::string> refusal;
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (accepting && std::string(accepting) == "false") {
        std::string why = "it does not accept jobs";
        const char* reasons =
            cupsGetOption("printer-state-reasons", dest->num_options, dest->options);
        if (reasons && *reasons && std::string(reasons) != "none")
            why += std::string(" (") + reasons + ")";
        refusal = why;
    }
    cupsFreeDests(1, dest);
    return refusal;
}

} // namespace

// Asking for the queue also leaves the thread's last status at "successful", so whatever
// status there is after the job is the job's own.
JobSubmission::JobSubmission(const std::string& queue) : queueRefusal_(askQueue(queue)) {}

std::optional<std::string> JobSubmission::jobRefusal() const {
    // Qt sends the job with cupsPrintFile in this thread as the painter ends; its status is
    // the thread's last one.
    if (lastCallFailed())
        return lastErrorText();
    return std::nullopt;
}

#else

JobSubmission::JobSubmission(const std::string&) {}

std::optional<std::string> JobSubmission::jobRefusal() const {
    return std::nullopt;
}

#endif

} // namespace zarn
