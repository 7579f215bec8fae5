#pragma once
// The promotions of the ERP. An offer lowers what a customer pays for the
// articles it covers during a validity period, on chosen weekdays and, when
// it has time windows, only within them. The three kinds (discount or fixed
// price, X for Y, volume) share what this base holds and stores: the header
// row in OFERTA, the scope (subfamilies, brands and articles) in
// OFERTADETALLE, the time windows in OFERTAHORARIO, the validity dates,
// times and weekdays (stored in the kind's own table) and the conflict rule
// that refuses an offer whose scope and dates collide with another offer's.
//
// Each kind adds its own row, its load and its save; TOferta runs the
// common steps and calls the kind through the protected hooks below.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/ObjetoGestion.h"

class TArticulo;
class TSubFamilia;
class TMarca;
class TLineaVenta;
class TTicket;

// One time window of an offer: only the time of day of both ends counts.
struct THorarioOferta {
    rtl::TDateTime Desde = 0;  // DESDE
    rtl::TDateTime Hasta = 0;  // HASTA
};

// One entry of an offer's scope: the subfamily, article or brand (only its
// code and name are used) and its mark (APLICADTO; above 0 means marked).
template <class T>
struct TAmbitoOferta {
    std::unique_ptr<T> Elemento;
    int32_t AplicaDto = 0;
};

class TOferta : public TObjetoGestion {
public:
    static constexpr int32_t TipoDto = 1;
    static constexpr int32_t TipoXY = 2;
    static constexpr int32_t TipoVol = 3;
    // Highest code SiguienteCodigo hands out.
    static constexpr int32_t MaxCodigo = 9999;
    static const char* const MensajeConflicto;

    ~TOferta() override;
    TOferta(const TOferta&) = delete;
    TOferta& operator=(const TOferta&) = delete;

    // The common reset; each kind resets its own fields and its kind first.
    void Limpiar() override;
    // The first code from 1 that no offer of any kind uses, at most 9999.
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    // The common part of a save, which each kind's save runs first: the
    // conflict test (a conflict raises rtl::Exception with
    // MensajeConflicto before anything is written), the OFERTA row and the
    // time windows. The rows of the OFERTA insert or update.
    int Insertar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    // Deletes the offer: its time windows, its scope rows, its kind's row
    // and its OFERTA row, so that a replacement can store them again. The
    // rows of the OFERTA delete; new and modified off, loaded on.
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }

    // The kind's own way of applying the offer to a ticket in memory (the
    // ticket's promotions pass does not use it). A failure reaches the
    // caller; the steps done before it stay done.
    virtual void Aplicar(TTicket& ticket) = 0;

    int EliminarDetalle(db::Statement& statement);
    // The scope rows: one row with no scope when the three lists are empty,
    // else one per subfamily, brand and article, with APLICADTO 1 or 0.
    int InsertarDetalle(db::Statement& statement);
    // Writes ENVIADA; the object's own flag stays as it was.
    int MarcarEnviada(db::Statement& statement, bool enviada);
    // Whether a sales line of any kind records the offer.
    bool VecesAplicada(db::Query& query);
    // Whether another offer over overlapping dates names one of this
    // offer's articles, brands or subfamilies (the same sort of scope).
    bool ComprobarConflicto(db::Query& query);

    bool ContieneArticulo(const std::string& codigo) const;
    bool ContieneMarca(const std::string& codigo) const;
    bool ContieneSubfamilia(const std::string& codigo) const;
    // Whether the time of day lies in one of the windows (both ends
    // included); true without windows.
    bool EnHorario(rtl::TDateTime momento) const;
    // DIASEMANA: seven "1"/"0", Monday first. Reading takes at most seven
    // characters and leaves the days a shorter text does not reach.
    std::string TextoDiasSemana() const;
    void LeerDiasSemana(const std::string& texto);

    // Appends the windows stored for the offer; their number.
    int CargarHorarios(db::Query& query);
    void LimpiarHorarios() { FHorarios.clear(); }
    int InsertarHorarios(db::Statement& statement);
    int EliminarHorarios(db::Statement& statement);
    void AgregarHorario(rtl::TDateTime desde, rtl::TDateTime hasta) { FHorarios.push_back({desde, hasta}); }
    const std::vector<THorarioOferta>& GetHorarios() const { return FHorarios; }

    // Scope lists.
    void LimpiarArticulos();
    void LimpiarSubfamilias();
    void LimpiarMarcas();
    TArticulo& AgregarArticulo(const std::string& codigo, const std::string& nombre = "", int32_t aplicaDto = 0);
    TSubFamilia& AgregarSubfamilia(const std::string& codigo, const std::string& nombre = "",
                                   int32_t aplicaDto = 0);
    TMarca& AgregarMarca(const std::string& codigo, const std::string& nombre = "", int32_t aplicaDto = 0);
    const std::vector<TAmbitoOferta<TArticulo>>& GetArticulos() const { return FArticulos; }
    const std::vector<TAmbitoOferta<TSubFamilia>>& GetSubfamilias() const { return FSubfamilias; }
    const std::vector<TAmbitoOferta<TMarca>>& GetMarcas() const { return FMarcas; }

    void SetCodigo(int32_t v) { FCodigo = v; }
    void SetTipo(int32_t v) { FTipoOferta = v; }
    void SetCodigoPromocion(const std::string& v) { FCodigoPromocion = v; }
    void SetSincronizado(bool v) { FSincronizado = v; }
    void SetAcumulaPorArt(bool v) { FAcumulaPorArt = v; }
    void SetTextoMailing(const std::string& v) { FTextoMailing = v; }
    void SetEnviada(bool v) { FEnviada = v; }
    // Weekday 1 (Monday) to 7 (Sunday); out of range: std::out_of_range.
    void SetDiaSemana(int dia, bool valido) { FDiasSemana.at(static_cast<size_t>(dia - 1)) = valido; }
    void SetFechaIni(rtl::TDateTime v) { FFechaIni = v; }
    void SetFechaFin(rtl::TDateTime v) { FFechaFin = v; }
    void SetHoraIni(rtl::TDateTime v) { FHoraIni = v; }
    void SetHoraFin(rtl::TDateTime v) { FHoraFin = v; }
    int32_t GetCodigo() const { return FCodigo; }
    int32_t GetTipoOferta() const { return FTipoOferta; }
    const std::string& GetCodigoPromocion() const { return FCodigoPromocion; }
    bool GetSincronizado() const { return FSincronizado; }
    bool GetAcumulaPorArt() const { return FAcumulaPorArt; }
    const std::string& GetTextoMailing() const { return FTextoMailing; }
    bool GetEnviada() const { return FEnviada; }
    bool GetDiaSemana(int dia) const { return FDiasSemana.at(static_cast<size_t>(dia - 1)); }
    rtl::TDateTime GetFechaIni() const { return FFechaIni; }
    rtl::TDateTime GetFechaFin() const { return FFechaFin; }
    rtl::TDateTime GetHoraIni() const { return FHoraIni; }
    rtl::TDateTime GetHoraFin() const { return FHoraFin; }

    // The article or subfamily for which an X-for-Y offer is applied; not
    // owned.
    TArticulo* ArticuloAplicacion = nullptr;
    TSubFamilia* SubfamiliaAplicacion = nullptr;

protected:
    TOferta();

    // "DTO", "XY" or "VOL" for the kind; empty for any other kind.
    static std::string TextoTipo(int32_t tipo);

    // Gives a line a percentage discount: its text gains " 12.50%", its
    // discount, discount per unit and total discount are set, it is marked
    // as on offer and its amounts are recomputed. Returns the total
    // discount, by which the caller lowers its subtotal. A line of quantity
    // 0 gets no discount per unit (0) instead of a division by zero.
    static double DescontarLinea(TLineaVenta& linea, double dto);
    // On the ticket's last line: the fixed price (the ticket's subtotal moves
    // by the difference of unit prices; the line's amounts are not
    // recomputed), else the discount (DescontarLinea, the subtotal lowered
    // by the amount). A ticket without lines, or an offer with neither,
    // changes nothing.
    static void AplicarPrecioODescuento(TTicket& ticket, double precio, double dto);

    // The kind's hooks.
    // SELECT of the OFERTA row joined with the kind's row, by :OFERTA_.
    virtual std::string SqlCargar() const = 0;
    // The kind's own columns, each only when the row has it.
    virtual void LeerCamposTipo(db::Query& dataset) = 0;
    virtual int InsertarFilaTipo(db::Statement& statement) = 0;
    virtual int ActualizarFilaTipo(db::Statement& statement) = 0;
    // Whether the kind's insert writes APLICADTO into its scope rows.
    virtual bool DetalleConAplicaDto() const { return false; }
    virtual int32_t TipoPropio() const = 0;

    // The steps every kind shares, which the kinds' overrides call.
    void LeerDeDataSetOferta(db::Query& dataset);
    int CargarOferta(db::Query& query);
    int InsertarOferta(db::Statement& statement);
    int ActualizarOferta(db::Statement& statement);
    int EliminarOferta(db::Statement& statement);
    // The validity columns of the kind's row: OFERTA_, FECHAINI, HORAINI,
    // FECHAFIN, HORAFIN, SINCRONIZADO, TIPO_ and DIASEMANA.
    void VincularValidez(db::Statement& statement) const;

    bool FSincronizado = false;          // SINCRONIZADO of the kind's row
    int32_t FTipoOferta = 0;             // TIPO_
    std::string FCodigoPromocion;        // CODIGO_PROMOCION
    bool FAcumulaPorArt = true;          // ACUMULA_POR_ART
    std::string FTextoMailing;           // TEXTO_MAILING
    bool FEnviada = false;               // ENVIADA
    std::array<bool, 7> FDiasSemana{true, true, true, true, true, true, true};  // DIASEMANA
    std::vector<TAmbitoOferta<TSubFamilia>> FSubfamilias;
    std::vector<TAmbitoOferta<TArticulo>> FArticulos;
    std::vector<TAmbitoOferta<TMarca>> FMarcas;
    std::vector<THorarioOferta> FHorarios;  // OFERTAHORARIO
    int32_t FCodigo = 0;                 // OFERTA_
    rtl::TDateTime FFechaIni = 0;        // FECHAINI
    rtl::TDateTime FFechaFin = 0;        // FECHAFIN
    rtl::TDateTime FHoraIni = 0;         // HORAINI
    rtl::TDateTime FHoraFin = 0;         // HORAFIN

private:
    int InsertarDetalle(db::Statement& statement, bool conAplicaDto);
};
