#pragma once
// The window of the ERP search dialogs: a search box whose every change runs
// the search again, and the result grid (a title click orders by its
// column, a double click accepts the row). The derived dialog owns the
// controller and adds its own controls.
#include "desktop/dialogs/FBaseForm.h"

class QLabel;
class QLineEdit;
class QTableView;
class QVBoxLayout;
class TControladorBusqueda;
class TModeloBusqueda;

class TFBusquedaBaseForm : public TFBaseForm {
    Q_OBJECT
public:
    explicit TFBusquedaBaseForm(QWidget* padre = nullptr);
    ~TFBusquedaBaseForm() override;

    virtual TControladorBusqueda& Busqueda() = 0;
    TControladorBaseForm& Controlador() override;

    QLineEdit* EBusqueda() const { return FBusqueda; }
    QTableView* Rejilla() const { return FRejilla; }

protected:
    // After the controller's showing: the grid, the selected row, focus on
    // the search box.
    void AlMostrar() override;
    void done(int r) override;
    // The grid shows the controller's rows again and its current row.
    void Refrescar();
    // Where a derived dialog adds its controls above the grid.
    QVBoxLayout* FZona = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

private:
    void CambioTexto(const QString& texto);
    void ClicTitulo(int seccion);
    void MenuColumnas(const QPoint& punto);

    QLineEdit* FBusqueda = nullptr;
    QTableView* FRejilla = nullptr;
    TModeloBusqueda* FModelo = nullptr;
    bool FConectado = false;
};
