#pragma once
// The Qt table model of a shop window's grid: one row per row the filter
// leaves, in the list's order, one column per grid column in the grid's
// order (hidden ones too; the view hides them). Mark columns show a check
// box ("S" checked). Nothing can be edited in place.
#include <QAbstractTableModel>

#include <functional>
#include <string>

class TControladorRejilla;

class TModeloTablaRejilla : public QAbstractTableModel {
    Q_OBJECT
public:
    // A window's own look of a cell (a background for the link state, say):
    // given the list row, the field and the role, a value or an invalid
    // QVariant for the default.
    using TAspecto = std::function<QVariant(std::size_t fila, const std::string& campo, int rol)>;

    explicit TModeloTablaRejilla(TControladorRejilla& controlador, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Aspecto(TAspecto aspecto) { FAspecto = std::move(aspecto); }
    // The controller's list or columns changed: the view reads them again.
    void Recargar();

private:
    TControladorRejilla& FControlador;
    TAspecto FAspecto;
};
