#include "desktop/window/TraduccionQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "desktop/window/BotonesEspanol.h"

TTraduccionQt::TTraduccionQt(const QString& carpeta)
    : FBotones(std::make_unique<TBotonesEspanol>()), FQt(std::make_unique<QTranslator>()) {
    // The translator installed last is asked first: Qt's own, then the
    // button captions for whatever it lacks.
    QCoreApplication::installTranslator(FBotones.get());
    const QString donde = carpeta.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : carpeta;
    FQtCargada = FQt->load(QStringLiteral("qtbase_es"), donde);
    if (FQtCargada) QCoreApplication::installTranslator(FQt.get());
}

TTraduccionQt::~TTraduccionQt() {
    if (FQtCargada) QCoreApplication::removeTranslator(FQt.get());
    QCoreApplication::removeTranslator(FBotones.get());
}
