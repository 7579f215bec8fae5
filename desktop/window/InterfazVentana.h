#pragma once
// What a window's controller asks of its window: the information line,
// questions, errors, progress and the enabling of groups of controls. The
// Qt window implements it; the tests give a fake that records the calls.
#include <string>

class TInterfazVentana {
public:
    virtual ~TInterfazVentana() = default;

    // The window's information line (not a box: the program goes on).
    virtual void Informacion(const std::string& texto) = 0;
    // A yes/no question; true for yes.
    virtual bool Pregunta(const std::string& texto) = 0;
    // An error box.
    virtual void Error(const std::string& texto) = 0;
    // An information box.
    virtual void Mensaje(const std::string& texto) = 0;
    // Progress of a long operation; total 0 hides it.
    virtual void Progreso(int posicion, int total) = 0;
    // Enables or disables a group of controls (an action, a button).
    virtual void Habilitar(const std::string& grupo, bool habilitado) = 0;
};
