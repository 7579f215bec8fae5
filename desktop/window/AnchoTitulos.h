#pragma once
// Column titles shown whole: a grid's column is never narrower than its
// title needs, in the header's own font (bold, as a header draws the titles
// of a selected row), with the style's margins and, in a grid whose titles
// sort it, the room of the sort arrow beside any title.
class QHeaderView;

namespace AnchoTitulos {

// The width the section needs to show its title whole.
int Minimo(const QHeaderView& titulos, int seccion);

// Widens each shown section narrower than its title to that width.
void Ajustar(QHeaderView& titulos);

// Ajustar, and from now on a drag that would cut a title stops at its
// width. A window calls Ajustar again whenever it sets the widths itself.
void Mantener(QHeaderView& titulos);

}  // namespace AnchoTitulos
