#pragma once
// The numbering series of the ERP documents (table SERIE, integer key
// SERIE_): the identity of the company that issues them, the accounts their
// sales and purchases post to, the next number of each document kind with
// the lowest number some kinds may start from, the report format and
// printer of each printed document, and the flags that say how documents of
// the series are taxed. The series holds, loads, copies and saves these
// values; it computes nothing with them.
//
// Values are addressed by their column names (compared without regard to
// case): the texts (issuer data, accounts, formats, PREFIJO, SUFIJO,
// TEXTORGPD, ROPO ...), the 27 counters and lower bounds (SIG..., INI...)
// and the six yes/no flags.
//
// A row may lack some columns (a joined row, an older database): the fields
// of the columns that a load could not read keep the values they had, and
// Actualizar leaves those columns of the stored row alone, so that a partial
// load never writes placeholder numbers over the stored numbering.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "business/masterdata/Municipio.h"
#include "business/core/ObjetoGestion.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"

class TSerie : public TObjetoGestion {
public:
    static constexpr size_t NTextos = 66;
    static constexpr size_t NContadores = 27;
    static constexpr size_t NLogicos = 6;

    TSerie();
    ~TSerie() override;
    TSerie(const TSerie&) = delete;
    TSerie& operator=(const TSerie&) = delete;

    void Limpiar() override;
    // Group one (key, issuer data, sales accounts, ticket and invoice
    // counters) is required: a missing column reaches the caller. Groups two
    // (purchase accounts, other counters, flags, province, country,
    // municipality, device) and three (formats) each end at their first
    // column that is missing or does not convert; the fields they did not
    // reach keep their values and are remembered as not read. CRITERIOCAJA
    // is required.
    void LeerDeDataSet(db::Query& dataset) override;
    // The protocol's load by key (errors reported, 0 returned), then the
    // series' country by its code.
    int Cargar(db::Query& query) override;
    // Insertar and Actualizar report a failure to the user ("Save - Series de
    // facturación: ", "Update - Series de facturación: ") and then raise it
    // again, so that the caller rolls back instead of committing a series
    // that was not written.
    int Insertar(db::Statement& statement) override;
    // Writes every column Insertar writes except the key and the columns the
    // last load could not read; 0 when no row has the code.
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }
    std::string TextoDescripcion() override { return GetTexto("DESCRIPCION"); }

    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    int32_t GetCodigo() const { return FCodigo; }

    // Copies everything but SIGMOVIMIENTOCAJA, FmtUdsClienteArticulo,
    // PrinterFmtUdsClienteArticulo and the protocol flags.
    TSerie& Asignar(const TSerie& otra);
    // A whole copy of what a load left in `otra`: every column (those
    // Asignar leaves out too), the columns not read and the load's flags.
    // For a caller whose `otra` holds the row as stored in its transaction.
    TSerie& CopiarCarga(const TSerie& otra);
    // Every counter and lower bound to 1, in memory only.
    void ReiniciarContadores();

    // Each stores the value into its column of the series' row and, when a
    // row was affected, into the counter in memory. Returns the rows
    // affected. Database errors reach the caller.
    int ActualizarSigFactura(db::Statement& statement, int32_t valor);
    int ActualizarSigFacturaCompra(db::Statement& statement, int32_t valor);
    int ActualizarSigAlbaranVenta(db::Statement& statement, int32_t valor);
    int ActualizarSigAlbaranCompra(db::Statement& statement, int32_t valor);
    int ActualizarSigPedidoVenta(db::Statement& statement, int32_t valor);
    int ActualizarSigPedidoCompra(db::Statement& statement, int32_t valor);
    int ActualizarSigPresupuestoVenta(db::Statement& statement, int32_t valor);
    int ActualizarSigPresupuestoCompra(db::Statement& statement, int32_t valor);
    int ActualizarSigMovimientoCaja(db::Statement& statement, int32_t valor);
    // For a number just taken from the counter `columna`: moves the stored
    // counter up to `valor`, never down (another program may have moved it
    // past `valor` since), and takes the stored value into memory. Returns
    // the rows affected.
    int AvanzarContador(db::Statement& statement, const char* columna, int32_t valor);

    // Values by column name; an unknown name throws rtl::Exception. Setting
    // a value makes its column one that Actualizar writes again.
    const std::string& GetTexto(std::string_view columna) const;
    void SetTexto(std::string_view columna, const std::string& valor);
    int32_t GetContador(std::string_view columna) const;
    void SetContador(std::string_view columna, int32_t valor);
    bool GetLogico(std::string_view columna) const;
    void SetLogico(std::string_view columna, bool valor);

    const std::string& GetDescripcion() const { return GetTexto("DESCRIPCION"); }
    const std::string& GetPrefijo() const { return GetTexto("PREFIJO"); }
    const std::string& GetSufijo() const { return GetTexto("SUFIJO"); }
    // Withholding computed over base plus VAT.
    bool GetRetSobreTotal() const { return GetLogico("RetSobreTotal"); }
    // Articles' special taxes apply to the documents of the series.
    bool GetTasas() const { return GetLogico("TASAS"); }
    // "S" or "N"; an empty stored value reads as '\0' and is written back as
    // NULL.
    char GetCriterioCaja() const { return FCriterioCaja; }
    void SetCriterioCaja(char valor) { FCriterioCaja = valor; }

    // The province text of the series' row (PROVINCIA); the writes store it.
    const std::string& GetProvinciaTexto() const { return GetTexto("PROVINCIA"); }

    TProvincia& GetProvincia() { return FProvincia; }
    TPais& GetPais() { return FPais; }
    TMunicipio& GetMunicipio() { return FMunicipio; }
    const TProvincia& GetProvincia() const { return FProvincia; }
    const TPais& GetPais() const { return FPais; }
    const TMunicipio& GetMunicipio() const { return FMunicipio; }

    // Columns whose value the last load could not read (upper case).
    const std::set<std::string>& GetColumnasNoLeidas() const { return FNoLeidas; }

private:
    struct Columna;
    static const Columna& Buscar(std::string_view columna);
    void LeerColumna(db::Query& ds, const Columna& c);
    void Vincular(db::Statement& s, const Columna& c);
    void VincularTodo(db::Statement& s, bool conClave);
    int ActualizarContador(db::Statement& s, const char* columna, int32_t valor);

    int32_t FCodigo = 0;
    std::array<std::string, NTextos> FTextos;
    std::array<int32_t, NContadores> FContadores{};
    std::array<bool, NLogicos> FLogicos{};
    char FCriterioCaja = 'N';
    TProvincia FProvincia;
    TPais FPais;
    TMunicipio FMunicipio;
    std::set<std::string> FNoLeidas;
};
