// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own windows (file, print and colour dialogs, the context menus of text fields) speak
// the language in use through Qt's translations (Debian: qt6-translations-l10n). zarn's own
// texts come from the language files.
#pragma once

#include <QTranslator>
#include <memory>
#include <string_view>

namespace zarn {

class QtTranslations {
public:
    // Replaces the installed Qt translation by the one of the language (ISO 639-1 code).
    // English, an unknown language or missing translation files leave Qt in English.
    // True when a translation was installed.
    bool use(std::string_view languageCode);

private:
    std::unique_ptr<QTranslator> translator_;
};

} // namespace zarn
