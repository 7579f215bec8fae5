#pragma once
// The update window: a title band, the status list of the check (icon, time,
// text), the progress row of a download with its rate and cancel button,
// and the "check at the next start" box. A thin adapter over
// TControladorActualizar; the check runs when the window is shown.
#include <QDialog>

#include <memory>
#include <string>

#include "desktop/update/ControladorActualizar.h"
#include "desktop/update/InterfazActualizar.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TClienteActualizaciones;

class TFActualizar : public QDialog, public TInterfazActualizar {
    Q_OBJECT
public:
    TFActualizar(rtl::IniFile* ini, std::string& destino, const std::string& codigoPrograma,
                 const TVersion& instalada, TClienteActualizaciones& servidor, const std::string& codigoServido,
                 QWidget* parent = nullptr);
    ~TFActualizar() override;

    TControladorActualizar& Controlador() { return *FControlador; }
    QTreeWidget* Lista() const { return lvStatus; }
    QCheckBox* Casilla() const { return cbCheckOnStart; }
    // The check runs on showing (false: the screenshot fills the list itself).
    void SetComprobarAlMostrar(bool c) { FComprobarAlMostrar = c; }

    // TInterfazActualizar
    void LimpiarEstado() override;
    void AgregarEstado(const std::string& hora, const std::string& texto, int tipo) override;
    int PreguntarNovedades(const TActualizacion& actualizacion, const std::string& mensaje,
                           const std::string& titulo) override;
    void InicioDescarga(std::uint64_t esperado) override;
    void AvanceDescarga(std::uint64_t recibidos, const std::string& velocidad) override;
    void FinDescarga() override;
    void CerrarConExito() override;
    void ProcesarMensajes() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    QTreeWidget* lvStatus = nullptr;
    QCheckBox* cbCheckOnStart = nullptr;
    QTreeWidgetItem* FFilaProgreso = nullptr;
    QProgressBar* FBarra = nullptr;
    QLabel* FVelocidad = nullptr;
    QPushButton* FCancelar = nullptr;
    bool FComprobarAlMostrar = true;
    bool FComprobada = false;
    std::unique_ptr<TControladorActualizar> FControlador;
};
