// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/DisplayText.h"

#include "core/lang/TextEncoding.h"

namespace zarn {

namespace {
// Shared by every conversion in this file; 1252 until setDisplayCodePage changes it.
int codePage_ = 1252;
}

void setDisplayCodePage(int codePage) {
    codePage_ = codePage;
}
int displayCodePage() {
    return codePage_;
}

QString toDisplay(std::string_view bytes) {
    // Plain ASCII and UTF-8 need no conversion through the code page.
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Only bytes that are not valid UTF-8 get here, and they are read in the code page set last.
    const std::string utf8 = fromCodePage(bytes, codePage_);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toStored(const QString& typed) {
    // storedText chooses between the code page and UTF-8, given the code page in use.
    return storedText(typed.toUtf8().toStdString(), codePage_);
}

std::string toStored(const QString& typed, std::string_view original) {
    // `original` goes to storedText as well, which decides whether the original bytes are kept.
    return storedText(typed.toUtf8().toStdString(), original, codePage_);
}

std::string fromDisplay(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace zarn
