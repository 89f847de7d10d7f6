// SPDX-License-Identifier: GPL-3.0-or-later
// The archive window's History: choose a site and see its circuits' history, one chart per
// measured column (HistoryChart), the circuits listed beside the charts with a check box each
// that shows or hides it in every chart, and the warnings in words below. The history is read
// on the worker thread (a job of the shared JobRunner); the window never reaches the archive
// itself, only through the query it is given. Export writes the charts as a PNG, SVG or PDF
// picture.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QVBoxLayout;

namespace zarn {

// Declared only: moc cannot read the standard headers the history's types bring in.
struct HistoryTable;
struct HistoryWarning;
class HistoryChart;
class JobRunner;
class ProgramSession;
class UserInteraction;

// A site to choose: the key its inspections share, and its test-site lines as shown.
struct HistorySite {
    std::string key;
    std::string lines;
};

class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    // The history of a site (by its key), read on the worker thread: it takes what it needs by
    // value.
    using Query = std::function<HistoryTable(const std::string& siteKey)>;

    // Reads through `operations`, asks and tells the user through `ui`.
    HistoryWindow(ProgramSession& session, UserInteraction& ui, JobRunner& operations,
                  QWidget* parent);
    ~HistoryWindow() override;

    // Lists `sites` to choose from and reads the history of the one of `chosenKey` (the first
    // when none matches) through `query`. The window shows the history once it has come.
    void showSites(std::vector<HistorySite> sites, Query query, const std::string& chosenKey = {});
    void applyTexts();

    const HistoryTable& table() const;
    const std::vector<HistoryWarning>& warnings() const;
    // The charts shown, one per measured column.
    std::vector<HistoryChart*> charts() const { return charts_; }

    QLabel* SiteLab = nullptr;
    QComboBox* SiteBox = nullptr;
    QLabel* CircuitsLab = nullptr;
    QListWidget* CircuitList = nullptr;
    // "Loading", then what the archive lacks; beside it, that only some circuits are drawn.
    QLabel* NoValuesLab = nullptr;
    QLabel* ChoiceLab = nullptr;
    QLabel* WarningsLab = nullptr;
    QListWidget* WarningList = nullptr;
    QPushButton* ExportBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

signals:
    // The history of the chosen site is shown (or could not be read).
    void historyShown();

public slots:
    void ExportBtnClick();

protected:
    void done(int result) override;

private:
    std::string text(const char* key) const;
    void siteChosen(int index);
    struct Shown;
    void showTable(std::shared_ptr<Shown> read);
    void circuitTicked(QListWidgetItem* item);
    void updateButtons();

    ProgramSession& session_;
    UserInteraction& ui_;
    JobRunner& operations_;
    std::vector<HistorySite> sites_;
    Query query_;
    std::shared_ptr<Shown> shown_; // the table and its warnings
    std::vector<HistoryChart*> charts_;
    QVBoxLayout* chartsLayout_ = nullptr;
};

} // namespace zarn
