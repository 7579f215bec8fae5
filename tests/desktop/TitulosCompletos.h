#pragma once
// What every screenshot of a window checks besides its picture: no column
// title is cut (each shown section holds its title in the header's font,
// bold as for a selected row, with the style's margins on both sides and,
// where the grid sorts, the sort arrow's room beside it), and no two
// controls side by side overlap.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

namespace tituloscompletos {

inline void ComprobarTitulos(const QHeaderView& titulos, const QString& ventana) {
    const QAbstractItemModel* modelo = titulos.model();
    if (!modelo || titulos.orientation() != Qt::Horizontal) return;
    QFont fuente = titulos.font();
    fuente.setBold(true);
    const QFontMetrics metricas(fuente);
    const int margen = titulos.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &titulos);
    // A sort arrow takes half the header's height and a margin each side.
    const int flecha = titulos.isSortIndicatorShown() ? titulos.height() / 2 + 2 * margen : 0;
    for (int s = 0; s < titulos.count(); ++s) {
        if (titulos.isSectionHidden(s)) continue;
        const QString texto = modelo->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
        const int necesario = metricas.horizontalAdvance(texto) + 2 * margen + flecha;
        EXPECT_GE(titulos.sectionSize(s), necesario)
            << ventana.toStdString() << " / " << titulos.parentWidget()->objectName().toStdString() << ": \""
            << texto.toStdString() << "\" is cut";
    }
}

inline bool EsControl(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QProgressBar*>(w);
}

inline void Comprobar(QWidget& ventana, const QString& nombre) {
    for (const QHeaderView* titulos : ventana.findChildren<QHeaderView*>())
        if (titulos->isVisibleTo(&ventana)) ComprobarTitulos(*titulos, nombre);
    // Controls laid out side by side by one layout never cover each other.
    for (const QWidget* padre : ventana.findChildren<QWidget*>()) {
        if (!padre->layout() || !padre->isVisibleTo(&ventana)) continue;
        std::vector<const QWidget*> controles;
        for (const QObject* o : padre->children()) {
            const auto* w = qobject_cast<const QWidget*>(o);
            if (w && !w->isWindow() && EsControl(w) && w->isVisibleTo(&ventana)) controles.push_back(w);
        }
        for (std::size_t i = 0; i < controles.size(); ++i)
            for (std::size_t j = i + 1; j < controles.size(); ++j)
                EXPECT_FALSE(controles[i]->geometry().intersects(controles[j]->geometry()))
                    << nombre.toStdString() << ": " << controles[i]->metaObject()->className() << " \""
                    << controles[i]->objectName().toStdString() << "\" covers "
                    << controles[j]->metaObject()->className() << " \"" << controles[j]->objectName().toStdString()
                    << "\"";
    }
}

// A mouse click on the title that reads `titulo`; false when none does.
inline bool PulsarTitulo(QHeaderView& titulos, const QString& titulo) {
    for (int s = 0; s < titulos.count(); ++s) {
        if (titulos.model()->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString() != titulo) continue;
        QTest::mouseClick(titulos.viewport(), Qt::LeftButton, {},
                          QPoint(titulos.sectionViewportPosition(s) + titulos.sectionSize(s) / 2, titulos.height() / 2));
        return true;
    }
    return false;
}

// The section that shows the sort arrow, and its direction ("" and none).
inline std::string Flecha(const QHeaderView& titulos) {
    if (!titulos.isSortIndicatorShown() || titulos.sortIndicatorSection() < 0) return "";
    return titulos.model()->headerData(titulos.sortIndicatorSection(), Qt::Horizontal).toString().toStdString() +
           (titulos.sortIndicatorOrder() == Qt::AscendingOrder ? " asc" : " desc");
}

inline void Comprobar(QWidget& ventana, const std::string& nombre) { Comprobar(ventana, QString::fromStdString(nombre)); }

}  // namespace tituloscompletos
