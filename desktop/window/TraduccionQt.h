#pragma once
// Qt's own texts in Spanish while the object lives: the buttons of message
// boxes and dialogs, the file dialog's texts... Qt's translation
// "qtbase_es" (Debian's package qt6-translations-l10n, which scripts/setup
// and scripts/install install) and, beneath it, the captions of the
// standard buttons, so that a machine without that package shows no English
// button either.
#include <QString>

#include <memory>

class QTranslator;

class TTraduccionQt {
public:
    // carpeta: where qtbase_es.qm is looked for; empty for Qt's own
    // translations folder.
    explicit TTraduccionQt(const QString& carpeta = {});
    ~TTraduccionQt();
    TTraduccionQt(const TTraduccionQt&) = delete;
    TTraduccionQt& operator=(const TTraduccionQt&) = delete;

    // Whether Qt's translation was found and loaded.
    bool QtCargada() const { return FQtCargada; }

private:
    std::unique_ptr<QTranslator> FBotones;
    std::unique_ptr<QTranslator> FQt;
    bool FQtCargada = false;
};
