// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol window's page directory: one line per entry in order (kind, number, object and
// block name), the whole line as its tool tip also when the directory is too narrow for it.
#pragma once

#include <QListWidget>

class QSplitter;

namespace zarn {

class Document;

// The language key of the name of page kind 1..6.
const char* pageKindKey(int kind);

class ProtocolDirectory : public QListWidget {
    Q_OBJECT
public:
    explicit ProtocolDirectory(const Document& document, QWidget* parent = nullptr);

    // Every entry's line anew.
    void fill();
    // Entry n's line anew (its names changed).
    void updateEntry(int n);
    // Makes entry n (from 1; 0: none) the current one, without entryChosen.
    void select(int n);
    // The line of entry n.
    QString entryText(int n) const;
    // The directory as wide as its longest line, from three tenths to two fifths of
    // `splitter`, in steps rather than with every letter typed into a name.
    void fitInto(QSplitter& splitter);

signals:
    // The user chose entry n (from 1).
    void entryChosen(int n);

private:
    const Document& document_;
};

} // namespace zarn
