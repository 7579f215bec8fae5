/*
 * Presents a search controller's result to Qt views and keeps no copy of it: counts, titles and
 * cells are read from the controller at each call. A grid column is a position in the controller's
 * column list, so data turns it into a field name with Campo and then into a result column, which
 * Texto and the alignment use.
 */
#include "desktop/dialogs/ModeloBusqueda.h"

#include <QLocale>

#include "business/core/Ustringsutils.h"
#include "desktop/dialogs/ControladorBusqueda.h"

TModeloBusqueda::TModeloBusqueda(TControladorBusqueda& controlador, QObject* padre)
    : QAbstractTableModel(padre), FControlador(controlador) {}

int TModeloBusqueda::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : FControlador.NumFilas();
}

int TModeloBusqueda::columnCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : static_cast<int>(FControlador.Columnas().size());
}

std::string TModeloBusqueda::Campo(int columna) const {
    if (columna < 0 || columna >= columnCount()) return "";
    return FControlador.Columnas()[static_cast<size_t>(columna)].Campo;
}

QString TModeloBusqueda::Texto(const TControladorBusqueda& c, int fila, int columnaResultado) {
    const TControladorBusqueda::TCelda& celda = c.Celda(fila, columnaResultado);
    if (celda.Valor.IsNull()) return {};
    if (celda.Flotante) {
        // Rounded half away from zero, then as short as it reads.
        const double v = Ustringsutils::Redondear(celda.Valor.AsFloat(), c.Decimales());
        // At most 15 significant digits without trailing zeros, in the default locale: 2.50 reads
        // 2.5, or 2,5 where the decimal sign is a comma.
        return QLocale().toString(v, 'g', 15);
    }
    return QString::fromStdString(celda.Valor.AsString());
}

QVariant TModeloBusqueda::data(const QModelIndex& indice, int rol) const {
    if (!indice.isValid()) return {};
    const int c = FControlador.IndiceCampo(Campo(indice.column()));
    // A negative index leaves the cell blank and must not reach Celda.
    if (c < 0) return {};
    if (rol == Qt::DisplayRole) return Texto(FControlador, indice.row(), c);
    if (rol == Qt::TextAlignmentRole) {
        // A floating-point cell goes right whatever the column's Alineacion; otherwise 1 is right,
        // 2 centred and other values left.
        if (FControlador.Celda(indice.row(), c).Flotante) return int(Qt::AlignRight | Qt::AlignVCenter);
        const int a = FControlador.Columnas()[static_cast<size_t>(indice.column())].Alineacion;
        return a == 1 ? int(Qt::AlignRight | Qt::AlignVCenter)
                      : a == 2 ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant TModeloBusqueda::headerData(int seccion, Qt::Orientation orientacion, int rol) const {
    if (orientacion != Qt::Horizontal || rol != Qt::DisplayRole || seccion < 0 || seccion >= columnCount())
        return QAbstractTableModel::headerData(seccion, orientacion, rol);
    const TColumnaBusqueda& col = FControlador.Columnas()[static_cast<size_t>(seccion)];
    return QString::fromStdString(col.Titulo.empty() ? col.Campo : col.Titulo);
}

void TModeloBusqueda::Refrescar() {
    // Nothing is changed between the two calls: the reset alone makes the views drop their indexes
    // and read again.
    beginResetModel();
    endResetModel();
}
