#pragma once
// The settings window of both shop kinds: a tree of options on the left,
// one page per option on the right, "&Recargar", "&Cancelar", "&Aceptar"
// at the bottom. A thin adapter: the pages' controls are built from the
// settings table and every action goes to TControladorConfig.
#include <QDialog>

#include <map>
#include <memory>
#include <string>

#include "desktop/config/InterfazConfig.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class QTreeWidget;
class QWidget;
class TControladorConfig;
class THerramientasAvisos;
class TPrestaShopServerData;
class TPruebasConexion;
class TUtilidadesConfig;
struct TAjuste;

class TFPrestaShopConfig : public QDialog, public TInterfazConfig {
public:
    TFPrestaShopConfig(TPrestaShopServerData& dm, QWidget* propietario = nullptr);
    ~TFPrestaShopConfig() override;


    TControladorConfig& Controlador() { return *FControlador; }
    // Shows the page of a tree node (0 to 10).
    void MostrarPagina(int nodo);
    int Paginas() const;
    QWidget* Control(const std::string& nombre) const;

    // TInterfazConfig
    void Informacion(const std::string& texto) override;
    bool Pregunta(const std::string& texto) override;
    void Error(const std::string& texto) override;
    void Mensaje(const std::string& texto) override;
    void Progreso(int posicion, int total) override;
    void Habilitar(const std::string& grupo, bool habilitado) override;
    void Mostrar(const std::string& control, bool visible) override;
    void Etiqueta(const std::string& control, const std::string& texto) override;
    void Refrescar() override;
    void LogTest(const std::string& linea, bool vaciar = false) override;
    void LogUtilidades(const std::string& linea) override;
    void ProcesarEventos() override;
    std::optional<std::string> ElegirCliente(const std::string& actual) override;
    std::optional<std::string> ElegirConcepto(const std::string& actual) override;
    std::optional<std::string> ElegirTipoVenta(const std::string& actual) override;
    std::optional<std::string> ElegirGrupo(const std::string& actual) override;
    std::optional<std::pair<std::string, std::string>> ElegirEstado() override;

protected:
    void showEvent(QShowEvent* e) override;
    // Refused while a test or utility waits for the shop.
    void done(int resultado) override;

private:
    TPrestaShopServerData& FDm;
    QWidget* ConstruirPagina(int pagina);
    QWidget* Editor(const TAjuste& a);
    void Cambio(const std::string& control, const std::string& valor);
    std::optional<std::string> PedirTexto(const std::string& titulo, const std::string& etiqueta,
                                          const std::string& actual);

    std::unique_ptr<TControladorConfig> FControlador;
    std::unique_ptr<TPruebasConexion> FPruebas;
    std::unique_ptr<THerramientasAvisos> FAvisos;
    std::unique_ptr<TUtilidadesConfig> FUtilidades;
    QTreeWidget* FArbol = nullptr;
    QStackedWidget* FPaginas = nullptr;
    std::map<std::string, QWidget*> FControles;
    std::map<std::string, QLabel*> FEtiquetas;
    QListWidget* FAlmacenes = nullptr;
    QTreeWidget* FEstados = nullptr;
    QListWidget* FEstadosWC = nullptr;
    QPlainTextEdit* FLogTest = nullptr;
    QPlainTextEdit* FLogUtilidades = nullptr;
    QProgressBar* FProgresoTest = nullptr;
    QLabel* FInformacion = nullptr;
    bool FCargando = false;
    bool FCargado = false;
};
