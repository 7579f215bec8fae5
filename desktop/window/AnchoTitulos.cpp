/*
 * Keeps header sections at least as wide as their titles need. Minimo measures one section with
 * the header's own style, Ajustar widens the visible sections that are too narrow, and Mantener
 * does that once and then repeats the check after each resize. Sections already wide enough are
 * left alone.
 */
#include "desktop/window/AnchoTitulos.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

namespace AnchoTitulos {

int Minimo(const QHeaderView& titulos, int seccion) {
    const QAbstractItemModel* modelo = titulos.model();
    if (!modelo) return 0;
    const QString texto = modelo->headerData(seccion, titulos.orientation(), Qt::DisplayRole).toString();
    QFont fuente = titulos.font();
    const QVariant propia = modelo->headerData(seccion, titulos.orientation(), Qt::FontRole);
    if (propia.isValid() && propia.canConvert<QFont>()) fuente = qvariant_cast<QFont>(propia);
    // Measuring in bold gives a width that also holds when the style draws the title in bold.
    fuente.setBold(true);
    const QFontMetrics metricas(fuente);

    QStyleOptionHeader opcion;
    opcion.initFrom(&titulos);
    opcion.state |= QStyle::State_Horizontal;
    opcion.orientation = titulos.orientation();
    opcion.section = seccion;
    opcion.text = texto;
    opcion.fontMetrics = metricas;
    // A shown sort arrow is counted for the section, whether or not it is the sorted one.
    opcion.sortIndicator = titulos.isSortIndicatorShown() ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
    const QStyle* estilo = titulos.style();
    int ancho = estilo->sizeFromContents(QStyle::CT_HeaderSection, &opcion, QSize(), &titulos).width();
    // The title is drawn in the label's part of the section, which some
    // styles make narrower than their own measure: widen until it fits.
    const int alto = std::max(titulos.height(), titulos.sizeHint().height());
    const int necesario = metricas.horizontalAdvance(texto);
    opcion.rect = QRect(0, 0, ancho, alto);
    const int etiqueta = estilo->subElementRect(QStyle::SE_HeaderLabel, &opcion, &titulos).width();
    // If a section of 100 leaves 80 for the label and the title needs 95, the result is 115.
    if (etiqueta < necesario) ancho += necesario - etiqueta;
    return ancho;
}

void Ajustar(QHeaderView& titulos) {
    for (int s = 0; s < titulos.count(); ++s) {
        if (titulos.isSectionHidden(s)) continue;
        const int minimo = Minimo(titulos, s);
        if (titulos.sectionSize(s) < minimo) titulos.resizeSection(s, minimo);
    }
}

void Mantener(QHeaderView& titulos) {
    Ajustar(titulos);
    // The header is also the connection's context, so the lambda goes with it and its captured
    // reference stays valid.
    QObject::connect(&titulos, &QHeaderView::sectionResized, &titulos, [&titulos](int s, int, int ancho) {
        // Hiding a section reports a width of 0, which must not be widened again.
        if (ancho <= 0 || titulos.isSectionHidden(s)) return;
        const int minimo = Minimo(titulos, s);
        // This emits sectionResized again, but the new width equals the minimum, so the second
        // call stops there.
        if (ancho < minimo) titulos.resizeSection(s, minimo);
    });
}

}  // namespace AnchoTitulos
