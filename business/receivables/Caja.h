#pragma once
// A till: one cash register of the point of sale (CAJA): number, name,
// warehouse and document series, accounts per kind of takings, the report
// formats it prints with and whether it is active. Point-of-sale documents
// carry their till code and series here, through their shift.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/core/ObjetoGestion.h"
#include "business/masterdata/ConjuntoImportesFP.h"
#include "business/masterdata/Serie.h"
#include "business/receivables/ConjuntoMovimientosCaja.h"
#include "business/staff/Vendedor.h"

class TTurno;

class TCaja : public TObjetoGestion {
public:
    static constexpr size_t NFormatos = 11;
    static constexpr size_t NCuentas = 7;
    // FmtTicket ... FmtCita, in column order.
    static const std::array<const char*, NFormatos>& ColumnasFormato();
    // CCContado_Fac ... CCContado_Ret, in column order.
    static const std::array<const char*, NCuentas>& ColumnasCuenta();

    TCaja();
    ~TCaja() override;
    TCaja(const TCaja&) = delete;
    TCaja& operator=(const TCaja&) = delete;

    // Code 0, texts empty, active, first closing number 1, series and
    // warehouse cleared, payment splits emptied; shifts and cash movements
    // stay. New.
    void Limpiar() override;
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }
    std::string TextoDescripcion() override { return FNombre; }
    std::string TextoSecundario() override { return ""; }

    // Frees every shift of the list.
    void LiberarTurnos();
    TTurno& AnadirTurno(std::unique_ptr<TTurno> turno);
    int GetNumTurnos() const { return static_cast<int>(FTurnos.size()); }

    void SetCodigo(int32_t v) { FCodigo = v; }
    int32_t GetCodigo() const { return FCodigo; }
    void SetNombre(const std::string& v) { FNombre = v; }
    const std::string& GetNombre() const { return FNombre; }
    void SetCtaContable(const std::string& v) { FCtaContable = v; }
    const std::string& GetCtaContable() const { return FCtaContable; }
    void SetActivo(bool v) { FActivo = v; }
    bool GetActivo() const { return FActivo; }
    void SetNumIniCierre(int32_t v) { FNumIniCierre = v; }
    int32_t GetNumIniCierre() const { return FNumIniCierre; }
    // A report format or takings account by column name (case-insensitive);
    // rtl::Exception for an unknown name.
    const std::string& GetTexto(const std::string& columna) const;
    void SetTexto(const std::string& columna, const std::string& valor);

    TSerie& GetSerie() { return *FSerie; }
    TAlmacen& GetAlmacen() { return *FAlmacen; }
    TVendedor& GetVendedor() { return *FVendedor; }
    TConjuntoMovimientosCaja& GetMovimientos() { return *FMovimientos; }
    TConjuntoImportesFP& GetImportesFP(int indice) { return *FImportesFP.at(static_cast<size_t>(indice)); }

private:
    void Bind(db::Statement& s);
    std::string& Texto(const std::string& columna);

    int32_t FCodigo = 0;            // CAJA_
    std::string FNombre;            // NOMBRE
    std::string FCtaContable;       // CTACONTABLE
    std::unique_ptr<TSerie> FSerie;        // SERIE_
    std::unique_ptr<TAlmacen> FAlmacen;    // ALMACEN_
    bool FActivo = true;            // ACTIVO
    std::unique_ptr<TVendedor> FVendedor;
    int32_t FNumIniCierre = 1;      // NUMINICIERRE
    std::unique_ptr<TConjuntoMovimientosCaja> FMovimientos;
    std::array<std::string, NFormatos> FFormatos;
    std::array<std::string, NCuentas> FCuentas;
    std::vector<std::unique_ptr<TTurno>> FTurnos;
    std::array<std::unique_ptr<TConjuntoImportesFP>, 4> FImportesFP;
};
