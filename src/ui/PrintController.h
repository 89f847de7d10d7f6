// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's printouts: what each print command prints, made as a copy of the
// document and the results view when the command is chosen (src/print/Printout.h), and
// composed, shown, printed or saved as PDF by the one print preview.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

namespace zarn {

class CompareMode;
class JobRunner;
class ProgramSession;
class TPreview;
class TStringGridAll;
class UserInteraction;
enum class ProtocolPrint : uint8_t;
struct HistoryPrint;
struct Printout;
struct ReportContent;

class PrintController : public QObject {
    Q_OBJECT
public:
    // Prints the document of `session` and the results view `view` through `preview`, the
    // comparison of `compare`; asks and tells through `ui`. Nothing starts while `jobs` runs
    // one.
    PrintController(const ProgramSession& session, const TStringGridAll& view, TPreview& preview,
                    CompareMode& compare, JobRunner& jobs, UserInteraction& ui, QObject* parent);

    // File › Print Preview and the Print button: the results report of the view, in portrait.
    void previewResults();
    // File › Print Comparison: the comparison's table and counts, in portrait.
    void previewComparison();
    // The protocol window's commands: the protocol shown in the preview, printed (the pages
    // asked for first) or saved as PDF; the inspection report (the protocol, then the results
    // of every board) shown, to be printed or saved as one job or file. A protocol without
    // pages says so.
    void printProtocol(ProtocolPrint what);

    // Where the inspection report's history comes from while the preview's switch
    // (PrintHistorySetting) asks for it: nothing after saying why there is none.
    using HistorySource = std::function<std::optional<HistoryPrint>()>;
    void setHistorySource(HistorySource source) { history_ = std::move(source); }

private:
    // What every printout shares, with the results view as its table.
    ReportContent content() const;
    // Composes what `source` makes in portrait, then shows it or does `then`.
    void compose(std::function<Printout()> source, bool show, std::function<void()> then = {});

    const ProgramSession& session_;
    const TStringGridAll& view_;
    TPreview& preview_;
    CompareMode& compare_;
    JobRunner& jobs_;
    UserInteraction& ui_;
    HistorySource history_;
};

} // namespace zarn
