#pragma once
// The rows of a search dialog as the grid shows them: the dialog's columns,
// floating-point cells rounded to the ERP's decimals and right-aligned.
#include <QAbstractTableModel>

class TControladorBusqueda;

class TModeloBusqueda : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TModeloBusqueda(TControladorBusqueda& controlador, QObject* padre = nullptr);

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol) const override;

    // The field of a grid column.
    std::string Campo(int columna) const;
    // The text of a cell as drawn.
    static QString Texto(const TControladorBusqueda& c, int fila, int columnaResultado);
    // After the controller ran its statement.
    void Refrescar();

private:
    TControladorBusqueda& FControlador;
};
