// SPDX-License-Identifier: GPL-3.0-or-later
// TSelectPages: the page range to print, "from" - "to". Print sets the range on the page
// printer and prints only when the range is valid, else says which pages there are; the
// dialog closes either way.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zarn {

class TPagePrinter;

class TSelectPages : public QDialog {
    Q_OBJECT
public:
    explicit TSelectPages(QWidget* parent = nullptr);

    // Fills the range with 1 … pageCount before the dialog is shown; `printerText` names the
    // printer the pages go to (hidden when empty).
    void prepare(TPagePrinter& printer, const QString& printerText = {});
    // Runs when the range is printable, after it was set on the page printer.
    void setPrintHandler(std::function<void()> handler) { onPrint_ = std::move(handler); }
    // Runs when the range prints nothing, with the number of pages there are.
    void setRefusedHandler(std::function<void(int pageCount)> handler) {
        onRefused_ = std::move(handler);
    }

    QLabel* PrinterLab = nullptr;
    QLabel* PagesLab = nullptr;
    QLineEdit* FromPage = nullptr;
    QLineEdit* ToPage = nullptr;
    QPushButton* PrnBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    void PrnBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPagePrinter* printer_ = nullptr;
    std::function<void()> onPrint_;
    std::function<void(int)> onRefused_;
};

} // namespace zarn
