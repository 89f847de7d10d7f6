// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace zarn {

bool QtTranslations::use(std::string_view languageCode) {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    if (languageCode.empty() || languageCode == "en")
        return false;
    // qt_<code>.qm names the catalogues of every Qt module (qtbase_<code>.qm ...); for a few
    // languages it is one catalogue of its own.
    auto translator = std::make_unique<QTranslator>();
    const QString name = QStringLiteral("qt_") +
                         QString::fromLatin1(languageCode.data(), qsizetype(languageCode.size()));
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    translator_ = std::move(translator);
    return true;
}

} // namespace zarn
