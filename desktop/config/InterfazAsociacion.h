#pragma once
// What an association window's controller asks of its window besides the
// common calls: the three-way save question.
#include <string>

#include "desktop/window/InterfazVentana.h"

class TInterfazAsociacion : public TInterfazVentana {
public:
    enum TRespuesta { Si, No, Cancelar };
    // "El último registro editado no se ha guardado.\n¿Desea guardarlo?"
    virtual TRespuesta PreguntaGuardar(const std::string& texto) = 0;
};
