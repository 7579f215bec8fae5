#pragma once
// The Spanish captions of Qt's standard buttons ("Aceptar", "Cancelar",
// "Sí", "No"...), for a machine where Qt's own Spanish translation is
// missing: message boxes and dialogs never show English buttons.
#include <QTranslator>

class TBotonesEspanol : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* contexto, const char* texto, const char* desambiguacion = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
