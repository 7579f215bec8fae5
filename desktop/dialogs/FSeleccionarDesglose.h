#pragma once
// The variant picker's window: one control per property, or the quantity
// grid for an article with a single fixed-values property; the stock
// options; the stock and remaining-quantity line. Its logic is
// TControladorSeleccionarDesglose.
#include <memory>
#include <string>
#include <vector>

#include "desktop/dialogs/ControladorSeleccionarDesglose.h"
#include "desktop/dialogs/FBaseForm.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QTableWidget;
class TAlmacen;
class TArticulo;
namespace db {
class Query;
}

class TFSeleccionarDesglose : public TFBaseForm {
    Q_OBJECT
public:
    TFSeleccionarDesglose(TArticulo& articulo, const TAlmacen* almacen, double maximo, double pendiente,
                          const std::string& titulo, const std::string& carpetaDatos, QWidget* padre = nullptr);
    ~TFSeleccionarDesglose() override;

    TControladorBaseForm& Controlador() override { return *FBase; }
    TControladorSeleccionarDesglose& Seleccion() { return *FSeleccion; }

    QTableWidget* Rejilla() const { return dbgValores; }
    QWidget* ControlPropiedad(int control) const { return FWidgets.at(static_cast<size_t>(control)); }
    QLabel* Restan() const { return LStockTeorico; }
    QGroupBox* Opciones() const { return rgOpciones; }

protected:
    void AlMostrar() override;
    bool PuedeCerrar() override;
    bool Tecla(QWidget* control, QKeyEvent* tecla) override;
    void done(int r) override;

private:
    void ConstruirControles();
    void RefrescarListas();
    void RellenarRejilla();
    void Actualizar();

    std::unique_ptr<TControladorBaseForm> FBase;
    std::unique_ptr<TControladorSeleccionarDesglose> FSeleccion;
    QLabel* LReferencia = nullptr;
    QLabel* LConcepto = nullptr;
    QGroupBox* cpDesgloses = nullptr;
    QWidget* pnControles = nullptr;
    QGridLayout* FControlesLayout = nullptr;
    QWidget* pnGridValores = nullptr;
    QTableWidget* dbgValores = nullptr;
    QCheckBox* cbEnterNextField = nullptr;
    QCheckBox* cbGenAuto = nullptr;
    QGroupBox* rgOpciones = nullptr;
    QButtonGroup* FOpciones = nullptr;
    QLabel* LbStock = nullptr;
    QLabel* LAlma = nullptr;
    QLabel* LStock = nullptr;
    QLabel* lbRestan = nullptr;
    QLabel* LStockTeorico = nullptr;
    std::vector<QWidget*> FWidgets;     // one per control of the controller
    std::vector<QWidget*> FCaducidades; // its expiry picker, or null
    QWidget* FCantidad = nullptr;       // "e_cantsel_"
    bool FRellenando = false;
};

namespace FSeleccionarDesglose {
// Shows the picker for the article; on OK builds the result through the
// caller's query (in its transaction) and replaces the article's variant
// set. 1 when accepted, 2 otherwise. Database errors propagate, with the
// picker's own writes undone and the article's set unchanged.
int SeleccionarDesglose(db::Query& consulta, TArticulo& articulo, const TAlmacen* almacen, double maximo,
                        double pendiente, const std::string& titulo, const std::string& carpetaDatos,
                        QWidget* padre = nullptr);
// Makes the serving of orders into delivery notes ask through this picker.
void Instalar(const std::string& carpetaDatos);
}  // namespace FSeleccionarDesglose
