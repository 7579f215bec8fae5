#include "business/pos/Ticket.h"

#include <climits>
#include <cmath>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Marca.h"
#include "business/pos/CargaLineasTPV.h"
#include "business/pos/Localizador.h"
#include "business/pos/RegistroTicketBai.h"
#include "business/promotions/OfertaDto.h"
#include "business/promotions/OfertaVol.h"
#include "business/promotions/OfertaXY.h"
#include "business/receivables/Turno.h"
#include "business/receivables/VencimientoTPV.h"
#include "platform/rtl/Exception.h"

namespace {

bool EsS(db::Query& ds, const char* c) { return ds.FieldByName(c).AsString() == "S"; }

const char* const MensajeSinGuardar = "Guardar tickets no está disponible en esta versión";

}  // namespace

TTicket::TTicket() { FNombreClase = "TTicket"; }

TTicket::~TTicket() = default;

int TTicket::Eliminar(db::Statement&) { throw rtl::Exception(MensajeSinGuardar); }
int TTicket::Actualizar(db::Statement&) { throw rtl::Exception(MensajeSinGuardar); }
int TTicket::Insertar(db::Statement&) { throw rtl::Exception(MensajeSinGuardar); }
int TTicket::EliminarLineas(db::Statement&) { throw rtl::Exception(MensajeSinGuardar); }

rtl::Variant TTicket::PrimerNumeroLibre(db::Query& q) {
    q.Close();
    q.SQL().SetText("SELECT DISTINCT ticket_ FROM ticket WHERE serie_=:serie_ ORDER BY ticket_ ASC;");
    q.ParamByName("serie_").SetInteger(GetSerieCodigo());
    q.Open();
    int32_t candidato = 1;
    q.First();
    while (!q.Eof() && q.Fields(0).AsInteger() == 0) q.Next();
    while (!q.Eof() && q.Fields(0).AsInteger() == candidato && candidato < INT32_MAX) {
        q.Next();
        ++candidato;
    }
    q.Close();
    FNumero = candidato;
    return rtl::Variant(static_cast<int64_t>(candidato));
}

int32_t TTicket::UltimoNumero(db::Query& q) {
    q.Close();
    q.SQL().SetText("SELECT MAX(ticket_) as LASTTICKET FROM ticket WHERE serie_=:serie_ AND caja_=:caja_;");
    q.ParamByName("serie_").SetInteger(GetSerieCodigo());
    q.ParamByName("caja_").SetInteger(GetCajaCodigo());
    q.Open();
    q.First();
    const int32_t ultimo = q.FieldByName("LASTTICKET").AsInteger();
    q.Close();
    return ultimo;
}

bool TTicket::Existe(db::Query& q) {
    q.Close();
    q.SQL().SetText("SELECT * FROM TICKET WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_");
    q.ParamByName("TICKET_").SetInteger(FNumero);
    q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    q.Open();
    const int filas = q.RecordCount();
    q.Close();
    return filas == 1;
}

int TTicket::Cargar(db::Query& q) {
    LimpiarLineas();
    q.Close();
    q.SQL().SetText("SELECT * FROM TICKET WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_");
    q.ParamByName("TICKET_").SetInteger(FNumero);
    q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
    }
    CargarFormasPago(q);
    q.Close();
    if (filas > 0) ComprobarLectura();
    return filas;
}

int TTicket::CargarLineas(db::Query& q) { return TCargaLineasTPV(*this, TCargaLineasTPV::TOrigen::Ticket).Cargar(q); }

void TTicket::LeerDeDataSet(db::Query& ds) {
    db::Query aux(ds.GetDatabase(), ds.GetTransaction());
    LeerProtegido([&] { LeerCabecera(ds, aux); });
}

void TTicket::LeerCabecera(db::Query& ds, db::Query& aux) {
    auto campo = [&](const char* c) -> db::Field& { return ds.FieldByName(c); };
    TCaja& caja = FTurno->GetCaja();
    FNumero = campo("TICKET_").AsInteger();
    FTurno->SetNumero(campo("TURNO").AsInteger());
    FVendedor.SetVendedor(campo("VENDEDOR_").AsString());
    FVendedor.SetNombre(campo("NOMVENDEDOR").AsString());
    caja.SetCodigo(campo("CAJA_").AsInteger());
    caja.GetAlmacen().SetCodigo(campo("ALMACEN_").AsString());
    caja.GetSerie().SetCodigo(campo("SERIE_").AsInteger());
    FTurno->SetFechaApertura(campo("FECHA_APERTURA").AsDateTime());
    if (db::Field* f = ds.FindField("CID")) FCIDDocumento = f->AsString();
    FCliente.SetCodigo(campo("CLIENTE_").AsInteger());
    FCliente.Cargar(aux);
    FLocalizador->SetCodigo(campo("LOCALIZADOR").AsString());
    FLocalizador->SetTipo(campo("TIPOLOCALIZADOR").AsString());
    FLocalizador->SetNComensales(campo("NCOMENSALES").AsInteger());
    FFechaApertura = campo("FECHAAPERTURA").AsDateTime();
    FFechaCierre = campo("FECHACIERRE").AsDateTime();
    FNomCliente = campo("NOMCLI").AsString();
    FCliente.SetNombre(FNomCliente);
    FPorDto = campo("PORDTO").AsFloat();
    FCliente.SetDto(FPorDto);
    FImporteDto = campo("IMPORTEDTO").AsFloat();
    FPorComiVendedor = campo("PORCOMI_VENDEDOR").AsFloat();
    FSubtotal = campo("BASE").AsFloat();
    FCuantiaIva = campo("CUANTIAIVA").AsFloat();
    FCuantiaRecargo = campo("CUANTIARECARGO").AsFloat();
    FTotal = campo("IMPORTETOTAL").AsFloat();
    FContado = campo("CONTADO").AsFloat();
    FCuenta = campo("CUENTA").AsFloat();
    FTarjeta = campo("TARJETA").AsFloat();
    FVale = campo("VALE").AsFloat();
    FPosavel = static_cast<float>(campo("POSAVEL").AsFloat());
    FHabitacionPosavel = campo("HABITACION_POSAVEL").AsString();
    FBase1 = campo("BASE1").AsFloat();
    FBase2 = campo("BASE2").AsFloat();
    FBase3 = campo("BASE3").AsFloat();
    FBaseExenta = campo("BASEEXENTA").AsFloat();
    FImporteIva1 = campo("IMPORTEIVA1").AsFloat();
    FImporteIva2 = campo("IMPORTEIVA2").AsFloat();
    FImporteIva3 = campo("IMPORTEIVA3").AsFloat();
    FRecargo1 = campo("RECARGO1").AsFloat();
    FRecargo2 = campo("RECARGO2").AsFloat();
    FRecargo3 = campo("RECARGO3").AsFloat();
    FCambio = campo("CAMBIO").AsFloat();
    FImpreso = EsS(ds, "IMPRESO");
    FValidado = EsS(ds, "VALIDADO");
    FBonificacion = campo("BONIFICACION").AsFloat();
    FAPagar = campo("APAGAR").AsFloat();
    FSincronizado = EsS(ds, "SINCRONIZADO");
    FObservaciones = campo("OBSERVACIONES").AsString();
    if (db::Field* f = ds.FindField("NUMCOMANDA")) FNumComanda = f->AsInteger();
    if (db::Field* f = ds.FindField("REFERENCIA")) FReferencia = f->AsString();
    if (db::Field* f = ds.FindField("ID_TERMINAL")) FIdTerminal = f->AsString();
    if (db::Field* f = ds.FindField("HORAIMPCUENTA")) FHoraImpCuenta = f->AsDateTime();
    if (db::Field* f = ds.FindField("ID")) FId = f->AsString();
    if (db::Field* f = ds.FindField("TFIDE_NUMERO_")) FNumTarjetaFidelizacion = f->AsString();
    if (db::Field* f = ds.FindField("TFIDE_MOV_PUNTOS")) FMovPuntosFidelizacion = f->AsInteger();
    if (db::Field* f = ds.FindField("TPVPC_CECABANK")) FTpvpcCecabank = f->AsString();
    if (db::Field* f = ds.FindField("TPVPC_REDSYS")) FTpvpcRedsys = f->AsString();
    if (db::Field* f = ds.FindField("SERIE_TICKET_RECT")) FSerieTicketRect = f->AsInteger();
    if (db::Field* f = ds.FindField("NUMERO_TICKET_RECT")) FNumeroTicketRect = f->AsInteger();
    if (db::Field* f = ds.FindField("FACTURADO")) FFacturadoTicket = f->AsInteger() > 0;
    if (db::Field* f = ds.FindField("ENVIADO_EMAIL")) FEnviadoEmail = f->AsString() == "S";

    LimpiarLineas();
    CargarLineas(aux);
    CargarVencimiento(aux);
    LeerTicketBai(ds, aux);
}

// ------------------------------------------------------------------ totals

void TTicket::CalcularTotales(db::Query&) { CalcularTotales(); }

void TTicket::CalcularTotales() {
    NotificarAntesTotales();
    FSubtotal = 0;
    FCuantiaIva = 0;
    FCuantiaRecargo = 0;
    FTotal = 0;
    for (const auto& l : FLineas) {
        if (!l) continue;
        l->CalcularImportes();
        FSubtotal += l->GetBase();
        FCuantiaIva += l->GetImporteIva();
        FCuantiaRecargo += l->GetImporteRecargo();
    }
    DescuentoGlobal();
    TotalYRedondeo(true);
    NotificarCambio();
}

void TTicket::AplicarDescuentoGlobal() {
    DescuentoGlobal();
    TotalYRedondeo(true);
    NotificarCambio();
}

int TTicket::QuitarOfertas() {
    int cambiadas = 0;
    for (const auto& l : FLineas) {
        if (!l || (!l->ProcesadaOfertas && !l->Oferta)) continue;
        l->Oferta.reset();
        l->SetDto(0);
        l->SetImpDto(0);
        l->SetImporteDto(0);
        l->CalcularImportes();
        l->ProcesadaOfertas = false;
        ++cambiadas;
    }
    return cambiadas;
}

void TTicket::RecalcularLineas(bool conIva, bool conRecargo, bool aplicarOfertas, db::Query& query) {
    FPosavel = 0;
    FHabitacionPosavel.clear();
    if (aplicarOfertas && (FNuevo || FModificado)) {
        QuitarOfertas();
        AplicarOfertas(query);
    }
    const bool exento = FCliente.GetExentoIva();
    const bool recargo = FCliente.GetConRecargo();
    double base = 0, iva = 0, rec = 0;
    for (const auto& lp : FLineas) {
        if (!lp) continue;
        TLineaVenta& l = *lp;
        const TIva* tasa = l.GetArticulo().Iva;
        const double pIva = tasa ? tasa->GetIva() : 0;
        const double pRec = tasa ? tasa->GetRecargo() : 0;
        l.SetRecargo(0);
        l.SetImporteRecargo(0);
        double factor = 1;
        if (const TDesglose* d = l.GetArticulo().GetDesgloses().GetSeleccionado()) factor = d->CalcularFormulaStock();
        l.SetImpDto(l.GetPrecio() * l.GetDto() / 100);
        const double bruto = (l.GetPrecio() - l.GetImpDto()) * factor * l.GetCantidad();
        if (!conIva && !exento) {
            l.SetIva(pIva);
            l.SetImporteIva(bruto * pIva / 100);
            l.SetBase(bruto);
        } else {
            double r = 0;
            if (!exento) r = (pIva + (conRecargo && recargo ? pRec : 0)) / 100;
            l.SetBase(bruto / (1 + r));
            l.SetIva(0);
            l.SetImporteIva(0);
            if (!exento) {
                l.SetIva(pIva);
                // With the surcharge inside the price the gross splits into
                // base, VAT and surcharge by their rates.
                l.SetImporteIva(conRecargo && recargo ? l.GetBase() * pIva / 100 : bruto - l.GetBase());
            }
        }
        if (!conRecargo && recargo) {
            l.SetRecargo(pRec);
            l.SetImporteRecargo(pRec * l.GetBase() / 100);
        } else if (conRecargo && recargo) {
            if (conIva && !exento) {
                // Base, VAT and surcharge were split out of the gross above.
                l.SetImporteRecargo(bruto - l.GetBase() - l.GetImporteIva());
            } else {
                // The surcharge comes out of the base; VAT, if any, goes on
                // top of what is left.
                const double b0 = l.GetBase();
                l.SetBase(b0 / (pRec / 100 + 1));
                l.SetImporteRecargo(b0 - l.GetBase());
                if (!exento) l.SetImporteIva(l.GetBase() * pIva / 100);
            }
            l.SetRecargo(pRec);
        }
        l.SetImporteTotal(l.GetCantidad() * l.GetPrecio() - l.GetCantidad() * l.GetImpDto());
        base += l.GetBase();
        iva += l.GetImporteIva();
        rec += l.GetImporteRecargo();
    }
    FCuantiaIva = exento ? 0 : iva;
    FSubtotal = base;
    FCuantiaRecargo = recargo ? rec : 0;
    DescuentoGlobal();
    TotalYRedondeo(false);
    FAPagar = FTotal;
    FBonificacion = 0;
}

// -------------------------------------------------------------- promotions

namespace {

bool Elegible(const TLineaVenta* l) {
    return l && !l->ProcesadaOfertas && l->GetDto() == 0 && l->GetPuntosCanjeados() == 0;
}

const std::string& CodArt(const TLineaVenta& l) { return l.GetArticulo().GetCodigo(); }
const std::string& CodMarca(const TLineaVenta& l) { return l.GetArticulo().GetMarca().GetCodigo(); }
std::string CodSubfamilia(const TLineaVenta& l) {
    return l.GetArticulo().SubFamilia ? l.GetArticulo().SubFamilia->GetCodigo() : std::string();
}

void Adjuntar(TLineaVenta& l, const TOferta& o) {
    l.Oferta = TLineaVenta::CrearOferta(o.GetTipoOferta(), o.GetCodigo(), o.GetCodigoPromocion());
    if (l.Oferta) l.Oferta->SetTipo(o.GetTipoOferta());
    l.ProcesadaOfertas = true;
}

void PrecioFijo(TLineaVenta& l, const TOferta& o, double precio) {
    l.SetPrecio(precio);
    l.CalcularImportes();
    Adjuntar(l, o);
}

void Descuento(TLineaVenta& l, const TOferta& o, double dto) {
    l.SetDto(dto);
    l.SetImpDto(l.GetPrecio() * dto / 100);
    l.CalcularImportes();
    Adjuntar(l, o);
}

// A copy of a line that carries no promotion of its own.
std::unique_ptr<TLineaVenta> Copia(const TLineaVenta& l) {
    auto copia = std::make_unique<TLineaVenta>();
    copia->Asignar(l);
    copia->Oferta.reset();
    copia->ProcesadaOfertas = false;
    return copia;
}

}  // namespace

void TTicket::AplicarOfertas(db::Query& q) {
    const double fecha = std::floor(FTurno->GetFechaApertura());
    const double hora = FHoraTurno - std::floor(FHoraTurno);
    const rtl::TDateTime momento = fecha + hora;
    // The list grows with the parts that X-for-Y offers split off; they are
    // visited too.
    for (int i = 0; i < GetNumPosiciones(); ++i) {
        TLineaVenta* l = GetLinea(i);
        if (!Elegible(l)) continue;
        TArticulo& articulo = l->GetArticulo();
        articulo.CargarOfertasVigentes(q, momento);
        for (int k = 0; k < articulo.GetNumOfertas(); ++k) {
            if (l->ProcesadaOfertas || l->GetPuntosCanjeados() != 0) break;
            const auto* oferta = dynamic_cast<const TOferta*>(articulo.GetOferta(k));
            if (!oferta || !oferta->EnHorario(l->GetHora())) continue;
            char ambito = 0;
            if (oferta->ContieneArticulo(CodArt(*l))) ambito = 'A';
            else if (oferta->ContieneMarca(CodMarca(*l))) ambito = 'M';
            else if (oferta->ContieneSubfamilia(CodSubfamilia(*l))) ambito = 'S';
            // The line may move when a split is inserted before it.
            const int posicion = [&] {
                for (int p = 0; p < GetNumPosiciones(); ++p)
                    if (GetLinea(p) == l) return p;
                return i;
            }();
            switch (oferta->GetTipoOferta()) {
                case TOferta::TipoDto:
                    if (auto* o = dynamic_cast<const TOfertaDto*>(oferta)) AplicarOfertaDto(posicion, *o, ambito);
                    break;
                case TOferta::TipoXY:
                    if (auto* o = dynamic_cast<const TOfertaXY*>(oferta)) AplicarOfertaXY(posicion, *o, ambito);
                    break;
                case TOferta::TipoVol:
                    if (auto* o = dynamic_cast<const TOfertaVol*>(oferta)) AplicarOfertaVol(posicion, *o, ambito);
                    break;
                default: break;
            }
        }
    }
}

void TTicket::AplicarOfertaDto(int posicion, const TOfertaDto& o, char ambito) {
    TLineaVenta& l = *GetLinea(posicion);
    const std::string articulo = CodArt(l);
    if (o.GetPrecio() > 0) {
        if (o.GetPrecio() > l.GetPrecio()) return;
        PrecioFijo(l, o, o.GetPrecio());
        if (ambito != 'A') return;
        for (int j = 0; j < GetNumPosiciones(); ++j) {
            TLineaVenta* m = GetLinea(j);
            if (Elegible(m) && CodArt(*m) == articulo) PrecioFijo(*m, o, o.GetPrecio());
        }
    } else if (o.GetDto() > 0) {
        Descuento(l, o, o.GetDto());
        if (ambito != 'A') return;
        for (int j = 0; j < GetNumPosiciones(); ++j) {
            TLineaVenta* m = GetLinea(j);
            if (Elegible(m) && CodArt(*m) == articulo) Descuento(*m, o, o.GetDto());
        }
    }
}

void TTicket::AplicarOfertaVol(int posicion, const TOfertaVol& o, char ambito) {
    const TLineaVenta& l = *GetLinea(posicion);
    auto coincide = [&](const TLineaVenta& m) {
        if (o.GetAcumulaPorArt()) return CodArt(m) == CodArt(l);
        switch (ambito) {
            case 'A': return CodArt(m) == CodArt(l);
            case 'M': return CodMarca(m) == CodMarca(l);
            case 'S': return CodSubfamilia(m) == CodSubfamilia(l);
            default: return false;
        }
    };
    int64_t unidades = 0;
    for (int j = 0; j < GetNumPosiciones(); ++j) {
        const TLineaVenta* m = GetLinea(j);
        if (Elegible(m) && coincide(*m)) unidades = static_cast<int64_t>(std::trunc(unidades + m->GetCantidad()));
    }
    if (unidades < o.GetVolVentaMin() || (o.GetVolVentaMax() > 0 && unidades > o.GetVolVentaMax())) return;
    for (int j = 0; j < GetNumPosiciones(); ++j) {
        TLineaVenta* m = GetLinea(j);
        if (!Elegible(m) || !coincide(*m)) continue;
        if (o.GetPrecio() > 0) {
            if (o.GetPrecio() <= m->GetPrecio()) PrecioFijo(*m, o, o.GetPrecio());
        } else if (o.GetDto() > 0) {
            Descuento(*m, o, o.GetDto());
        }
    }
}

void TTicket::AplicarOfertaXY(int posicion, const TOfertaXY& o, char ambito) {
    const int32_t x = o.GetX(), y = o.GetY();
    // An offer of no units per group gives nothing (and divides nothing).
    if (x <= 0) return;
    const TLineaVenta& l = *GetLinea(posicion);
    const bool dosPorUno = o.GetTipo2x1DtoArtChecked();
    auto conDescuento = [&](const TLineaVenta& m) {
        return o.ContieneSubfamiliaDto(CodSubfamilia(m), true) || o.ContieneMarcaDto(CodMarca(m), true) ||
               o.ContieneArticuloDto(CodArt(m), true);
    };
    auto candidata = [&](const TLineaVenta& m) {
        if (o.GetAcumulaPorArt()) return CodArt(m) == CodArt(l);
        switch (ambito) {
            case 'A': return o.ContieneArticuloDto(CodArt(m), false);
            case 'M': return o.ContieneMarcaDto(CodMarca(m), false);
            case 'S': return o.ContieneSubfamiliaDto(CodSubfamilia(m), false);
            default: return false;
        }
    };

    double total = 0, marcadas = 0, otras = 0;
    std::vector<int> orden;
    for (int j = 0; j < GetNumPosiciones(); ++j) {
        const TLineaVenta* m = GetLinea(j);
        if (!Elegible(m) || !candidata(*m)) continue;
        total += m->GetCantidad();
        if (dosPorUno) (conDescuento(*m) ? marcadas : otras) += m->GetCantidad();
        auto it = orden.begin();
        while (it != orden.end() && GetLinea(*it)->GetPrecio() <= m->GetPrecio()) ++it;
        orden.insert(it, j);
    }
    if (x > total) return;
    int64_t grupos = 0;
    if (!dosPorUno) {
        grupos = static_cast<int64_t>(std::trunc(total / x));
    } else {
        for (int64_t c = 0; c < otras; ++c)
            if (marcadas > 0) {
                ++grupos;
                marcadas -= 1;
            }
    }
    int64_t gratis = (x - y) * grupos;
    int64_t enOferta = static_cast<int64_t>(x) * grupos;

    for (size_t e = 0; gratis > 0 && e < orden.size(); ++e) {
        TLineaVenta& m = *GetLinea(orden[e]);
        if (dosPorUno && !conDescuento(m)) continue;
        if (gratis >= m.GetCantidad()) {
            m.SetDto(100);
            m.SetImpDto(m.GetPrecio());
            gratis = static_cast<int64_t>(std::trunc(gratis - m.GetCantidad()));
            m.CalcularImportes();
            Adjuntar(m, o);
            enOferta = static_cast<int64_t>(std::trunc(enOferta - m.GetCantidad()));
        } else {
            auto copia = Copia(m);
            m.SetDto(100);
            m.SetImpDto(m.GetPrecio());
            m.SetCantidad(static_cast<double>(gratis));
            m.CalcularImportes();
            Adjuntar(m, o);
            copia->SetCantidad(copia->GetCantidad() - static_cast<double>(gratis));
            copia->CalcularImportes();
            const int pos = orden[e] + 1;
            InsertarLinea(pos, std::move(copia));
            for (int& p : orden)
                if (p >= pos) ++p;
            orden.push_back(pos);
            enOferta = static_cast<int64_t>(std::trunc(enOferta - gratis));
            gratis = 0;
        }
    }
    for (size_t e = 0; enOferta > 0 && e < orden.size(); ++e) {
        TLineaVenta& m = *GetLinea(orden[e]);
        if (m.ProcesadaOfertas || (dosPorUno && conDescuento(m))) continue;
        if (enOferta >= m.GetCantidad()) {
            Adjuntar(m, o);
            enOferta = static_cast<int64_t>(std::trunc(enOferta - m.GetCantidad()));
        } else {
            auto copia = Copia(m);
            m.SetCantidad(static_cast<double>(enOferta));
            m.CalcularImportes();
            Adjuntar(m, o);
            copia->SetCantidad(copia->GetCantidad() - static_cast<double>(enOferta));
            copia->CalcularImportes();
            InsertarLinea(orden[e] + 1, std::move(copia));
            enOferta = 0;
        }
    }
}
