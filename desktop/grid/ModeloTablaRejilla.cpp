/*
 * Presents the controller's list and columns to Qt's table view without holding any data of its
 * own. A table row is a position in the filtered and sorted view, and data translates it to the
 * list's row number before reading. Since Qt is not told of single changes, Recargar must be
 * called once the list or its columns have changed.
 */
#include "desktop/grid/ModeloTablaRejilla.h"

#include "desktop/grid/ControladorRejilla.h"

TModeloTablaRejilla::TModeloTablaRejilla(TControladorRejilla& controlador, QObject* parent)
    : QAbstractTableModel(parent), FControlador(controlador) {}

int TModeloTablaRejilla::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    if (parent.isValid() || !FControlador.Lista().Abierta()) return 0;
    return static_cast<int>(FControlador.Lista().NumVisibles());
}

int TModeloTablaRejilla::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FControlador.Columnas().size());
}

QVariant TModeloTablaRejilla::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto& lista = FControlador.Lista();
    const std::size_t fila = lista.FilaVisible(static_cast<std::size_t>(index.row()));
    const auto columna = static_cast<std::size_t>(index.column());
    const std::string& campo = FControlador.Columnas()[columna].Campo;
    // The window's own look comes first and gets the list's row number, not the table's; an
    // invalid answer falls through to the defaults below.
    if (FAspecto) {
        QVariant propio = FAspecto(fila, campo, role);
        if (propio.isValid()) return propio;
    }
    const bool marca = FControlador.EsColumnaMarca(columna);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            if (marca) return {};
            return QString::fromStdString(lista.Valor(fila, campo));
        case Qt::CheckStateRole:
            // An invalid value, unlike Unchecked, makes the view draw no box at all in ordinary
            // columns.
            if (!marca) return {};
            return lista.Valor(fila, campo) == "S" ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            if (marca) return int(Qt::AlignCenter);
            return {};
        default:
            return {};
    }
}

QVariant TModeloTablaRejilla::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromStdString(FControlador.Columnas()[static_cast<std::size_t>(section)].Titulo);
}

Qt::ItemFlags TModeloTablaRejilla::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Marks are not user-checkable, so Qt does not toggle them itself on a click.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TModeloTablaRejilla::Recargar() {
    // The data has already changed elsewhere, so nothing happens between the two calls; the reset
    // makes attached views read everything again and drop their selection.
    beginResetModel();
    endResetModel();
}
