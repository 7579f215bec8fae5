/*
 * Stores the X-for-Y offer in OFERTA_XY and applies it by rebuilding the lines of a ticket. Loads
 * and saves go through the shared steps of TOferta, which call the hooks here. Before Aplicar
 * runs, the caller must set SubfamiliaAplicacion or ArticuloAplicacion; the lines that match it
 * are merged, split into paid and free units and put after the untouched ones. The ticket is
 * changed only once the new lines have all been built.
 */
#include "business/promotions/OfertaXY.h"

#include <cmath>

#include "business/catalogue/Articulo.h"
#include "business/core/CamposBD.h"
#include "business/masterdata/Marca.h"
#include "business/pos/Ticket.h"
#include "business/sales/LineaVenta.h"
#include "business/catalogue/SubFamilia.h"
#include "platform/rtl/Exception.h"

namespace {

// The first entry with the code decides: if a code is listed twice, unmarked and then marked,
// asking for a marked one gives false. With marcado false, being listed is enough.
template <class T>
bool ContieneDto(const std::vector<TAmbitoOferta<T>>& lista, const std::string& codigo, bool marcado) {
    for (const auto& e : lista)
        if (e.Elemento->GetCodigo() == codigo) return !marcado || e.AplicaDto > 0;
    return false;
}

}  // namespace

TOfertaXY::TOfertaXY() {
    FCaption = "Oferta X por Y";
    FTipo = "OFEXY";
    FTabla = "OFERTA_XY";
    FTipoOferta = TipoXY;
}

TOfertaXY::~TOfertaXY() = default;

void TOfertaXY::Limpiar() {
    FX = 0;
    FY = 0;
    FTipoOferta = TipoXY;
    // Must be cleared too: LeerCamposTipo keeps the flag when its column is absent, and a leftover
    // true would force the next offer to 2 for 1.
    FTipo2x1DtoArtChecked = false;
    TOferta::Limpiar();
}

void TOfertaXY::LeerDeDataSet(db::Query& ds) { LeerDeDataSetOferta(ds); }

void TOfertaXY::LeerCamposTipo(db::Query& ds) {
    CamposBD::LeerEntero(ds, "X", FX);
    CamposBD::LeerEntero(ds, "Y", FY);
    if (db::Field* f = ds.FindField("TIPO2X1DTOARTCHECKED")) FTipo2x1DtoArtChecked = f->AsInteger() != 0;
    // The flag overrides the stored numbers: a row with X 3 and Y 2 and the flag on is read as 2
    // for 1.
    if (FTipo2x1DtoArtChecked) {
        FX = 2;
        FY = 1;
    }
}

std::string TOfertaXY::SqlCargar() const {
    return "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_XY OXY ON OXY.OFERTA_=O.OFERTA_ WHERE O.OFERTA_=:OFERTA_";
}

int TOfertaXY::Cargar(db::Query& q) { return CargarOferta(q); }
int TOfertaXY::Insertar(db::Statement& s) { return InsertarOferta(s); }
int TOfertaXY::Actualizar(db::Statement& s) { return ActualizarOferta(s); }
int TOfertaXY::Eliminar(db::Statement& s) { return EliminarOferta(s); }

// Shared by the insert and the update, whose SQL names the same eleven parameters; a column added
// to one must be added to the other and bound here.
void TOfertaXY::Vincular(db::Statement& s) const {
    VincularValidez(s);
    s.ParamByName("X").SetInteger(FX);
    s.ParamByName("Y").SetInteger(FY);
    s.ParamByName("TIPO2X1DTOARTCHECKED").SetInteger(FTipo2x1DtoArtChecked ? 1 : 0);
}

int TOfertaXY::InsertarFilaTipo(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO OFERTA_XY (OFERTA_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, X, Y, SINCRONIZADO, TIPO_, "
                "TIPO2X1DTOARTCHECKED, DIASEMANA) VALUES (:OFERTA_, :FECHAINI, :HORAINI, :FECHAFIN, :HORAFIN, :X, "
                ":Y, :SINCRONIZADO, :TIPO_, :TIPO2X1DTOARTCHECKED, :DIASEMANA)");
    Vincular(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

int TOfertaXY::ActualizarFilaTipo(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE OFERTA_XY SET TIPO_=:TIPO_, FECHAINI=:FECHAINI, HORAINI=:HORAINI, FECHAFIN=:FECHAFIN, "
                "HORAFIN=:HORAFIN, X=:X, Y=:Y, SINCRONIZADO=:SINCRONIZADO, "
                "TIPO2X1DTOARTCHECKED=:TIPO2X1DTOARTCHECKED, DIASEMANA=:DIASEMANA WHERE OFERTA_=:OFERTA_");
    Vincular(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

bool TOfertaXY::ContieneArticuloDto(const std::string& codigo, bool marcado) const {
    return ContieneDto(FArticulos, codigo, marcado);
}

bool TOfertaXY::ContieneMarcaDto(const std::string& codigo, bool marcado) const {
    return ContieneDto(FMarcas, codigo, marcado);
}

bool TOfertaXY::ContieneSubfamiliaDto(const std::string& codigo, bool marcado) const {
    return ContieneDto(FSubfamilias, codigo, marcado);
}

// Only complete groups of X count. For 3 for 2, 7 units hold trunc(7 / 3) = 2 groups and give 2 *
// (3 - 2) = 2 free units. Truncation goes toward zero, so -7 gives -2, not -3.
int32_t TOfertaXY::UnidadesGratis(double cantidad) const {
    if (FX == 0) return 0;  // an offer without X gives nothing away
    return static_cast<int32_t>(std::trunc(cantidad / FX)) * (FX - FY);
}

void TOfertaXY::Aplicar(TTicket& ticket) {
    if (FX <= 0 || (!SubfamiliaAplicacion && !ArticuloAplicacion)) return;
    using PLinea = std::unique_ptr<TLineaVenta>;
    // A paid line of q - free units and, when there are free units, a free
    // line at price 0 after it.
    auto grupo = [&](const TLineaVenta& modelo, double q, std::vector<PLinea>& destino) {
        auto pagada = std::make_unique<TLineaVenta>();
        pagada->Asignar(modelo);
        const int32_t gratis = UnidadesGratis(q);
        pagada->SetCantidad(q - gratis);
        auto regalo = std::make_unique<TLineaVenta>();
        regalo->Asignar(*pagada);
        regalo->SetCantidad(gratis);
        regalo->SetConcepto(pagada->GetConcepto() + " " + std::to_string(FX) + "x" + std::to_string(FY));
        regalo->SetPrecio(0);
        destino.push_back(std::move(pagada));
        if (gratis > 0) destino.push_back(std::move(regalo));
    };
    // These pointers do not own the lines, which stay with the ticket until TomarLineas; both
    // lists keep the ticket's order.
    std::vector<const TLineaVenta*> quedan, coinciden;
    for (int i = 0; i < ticket.GetNumPosiciones(); ++i) {
        const TLineaVenta* l = ticket.GetLinea(i);
        if (!l) continue;
        // The subfamily wins when both targets are set. An article without a subfamily is tested
        // before its code is read, and its line counts as not matching.
        const bool es = SubfamiliaAplicacion
                            ? l->GetArticulo().SubFamilia &&
                                  l->GetArticulo().SubFamilia->GetCodigo() == SubfamiliaAplicacion->GetCodigo()
                            : l->GetArticulo().GetCodigo() == ArticuloAplicacion->GetCodigo();
        (es ? coinciden : quedan).push_back(l);
    }
    if (coinciden.empty()) return;

    std::vector<PLinea> grupos;
    if (SubfamiliaAplicacion) {
        // Units of different articles in the subfamily are not added together. At 3 for 2, lines
        // of A 2, B 2 and A 1 make a group of 3 A, with one free, and a group of 2 B, with none,
        // though the subfamily has 5 units.
        while (!coinciden.empty()) {
            const TLineaVenta* primera = coinciden.front();
            double q = primera->GetCantidad();
            for (auto it = coinciden.begin() + 1; it != coinciden.end();) {
                if ((*it)->GetArticulo().GetCodigo() == primera->GetArticulo().GetCodigo()) {
                    q += (*it)->GetCantidad();
                    // erase returns the next element, so the iterator moves on only in the other
                    // branch. The first line stays in the list until its group is built from it.
                    it = coinciden.erase(it);
                } else {
                    ++it;
                }
            }
            grupo(*primera, q, grupos);
            coinciden.erase(coinciden.begin());
        }
    } else {
        double q = 0;
        for (const TLineaVenta* l : coinciden) q += l->GetCantidad();
        // Here the last matching line is the model for price and text, while the subfamily branch
        // uses the first line of each article. The lines are merged even when the sum is too small
        // for a free unit.
        grupo(*coinciden.back(), q, grupos);
    }

    // Every group is built: the kept lines, then the groups, replace the
    // list; the merged lines leave the ticket.
    std::vector<PLinea> anteriores = ticket.TomarLineas();
    // Moving a unique_ptr leaves the line at its address, so the pointers in quedan still find
    // their lines in anteriores. What is not moved out is destroyed with anteriores at the end of
    // the method.
    std::vector<PLinea> nuevas;
    for (const TLineaVenta* l : quedan)
        for (auto& p : anteriores)
            if (p.get() == l) nuevas.push_back(std::move(p));
    for (auto& g : grupos) nuevas.push_back(std::move(g));
    ticket.PonerLineas(std::move(nuevas));
}
