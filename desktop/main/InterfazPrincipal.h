#pragma once
// What the main window's controller asks of the main window beyond the
// common window interface.
#include <string>

#include "desktop/window/InterfazVentana.h"

class TInterfazPrincipal : public TInterfazVentana {
public:
    virtual void Titulo(const std::string& texto) = 0;
    // Panel 0 (service state) or 1 (shop and database) of the status bar.
    virtual void Panel(int panel, const std::string& texto) = 0;
    // Opens an address or a file with the desktop's own handler.
    virtual void AbrirUrl(const std::string& url) = 0;
    virtual void AbrirCarpeta(const std::string& carpeta) = 0;
    // Creates the window of that class, shows it modally and frees it;
    // false when this build has no such window.
    virtual bool AbrirVentana(const std::string& clase) = 0;
    // The about box (the splash window with its close button).
    virtual void MostrarAcerca() = 0;
    // Ends the program after the current event.
    virtual void Terminar() = 0;
    // The window is on screen (not hidden in the notification area).
    virtual bool Visible() const = 0;
};
