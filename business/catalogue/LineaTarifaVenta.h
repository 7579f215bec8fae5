#pragma once
// One line of a sales price list (TARIFASVENTA, key TARIFA_ + NUMLIN_): an
// article (optionally one of its variants), a family or a subfamily, with a
// price, a discount, a discount amount, a validity period, a concept and a
// VAT type. The price list creates, numbers, reads, writes and frees its
// lines.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/Query.h"

class TArticulo;
class TFamilia;
class TIva;
class TSubFamilia;
class TTarifaVenta;

class TLineaTarifaVenta {
public:
    TLineaTarifaVenta();
    virtual ~TLineaTarifaVenta();
    TLineaTarifaVenta(const TLineaTarifaVenta&) = delete;
    TLineaTarifaVenta& operator=(const TLineaTarifaVenta&) = delete;

    // Copies article, family, subfamily, line number, prices, dates, the
    // active-period mark, concept and VAT type; not the flags nor the
    // price list.
    TLineaTarifaVenta& Asignar(const TLineaTarifaVenta& otro);
    // Reads one row of the price list's joined load. The variant stored in
    // DESGLOSE_ becomes the selected variant of the line's article: when
    // the article's variant set (loaded on a query of its own) does not
    // hold that number, a variant with the number is added, so that a line
    // read and written again keeps its variant. Loaded is set also when a
    // read fails.
    void LeerDeDataSet(db::Query& dataset);
    // Writes the line under its price list's code; the rows affected. A
    // line that belongs to no price list is refused.
    int Insertar(db::Statement& statement);

    void SetNumLin(int32_t v) { FNumLin = v; }
    void SetPtv(double v) { FPtv = v; }
    void SetDto(double v) { FDto = v; }
    void SetImpDto(double v) { FImpDto = v; }
    void SetFechaAlta(rtl::TDateTime v) { FFechaAlta = v; }
    void SetFechaInicial(rtl::TDateTime v) { FFechaInicial = v; }
    void SetFechaFinal(rtl::TDateTime v) { FFechaFinal = v; }
    void SetPeriodoActivo(bool v) { FPeriodoActivo = v; }
    void SetConcepto(const std::string& v) { FConcepto = v; }
    void SetTarifa(TTarifaVenta* tarifa) { FTarifa = tarifa; }
    int32_t GetNumLin() const { return FNumLin; }
    double GetPtv() const { return FPtv; }
    double GetDto() const { return FDto; }
    double GetImpDto() const { return FImpDto; }
    rtl::TDateTime GetFechaAlta() const { return FFechaAlta; }
    rtl::TDateTime GetFechaInicial() const { return FFechaInicial; }
    rtl::TDateTime GetFechaFinal() const { return FFechaFinal; }
    bool GetPeriodoActivo() const { return FPeriodoActivo; }
    const std::string& GetConcepto() const { return FConcepto; }
    TTarifaVenta* GetTarifa() const { return FTarifa; }
    bool GetNuevo() const { return FNuevo; }
    bool GetCargado() const { return FCargado; }
    bool GetModificado() const { return FModificado; }
    void SetNuevo(bool v) { FNuevo = v; }
    void SetCargado(bool v) { FCargado = v; }
    void SetModificado(bool v) { FModificado = v; }

    // The line's article (with its own subfamily, family, unit, VAT and
    // supplier objects); its variant is the selected one of its variant
    // set.
    TArticulo& GetArticulo() const { return *FArticulo; }
    TIva& GetIva() const { return *FIva; }
    TSubFamilia& GetSubFamilia() const { return *FSubFamilia; }
    TFamilia& GetFamilia() const { return *FFamilia; }

private:
    double FPtv = 0;                    // PTV
    double FDto = 0;                    // DTO
    double FImpDto = 0;                 // IMPDTO
    rtl::TDateTime FFechaAlta = 0;      // FECHAALTA
    rtl::TDateTime FFechaInicial = 0;   // FECHAINICIAL; 0: none
    rtl::TDateTime FFechaFinal = 0;     // FECHAFINAL; 0: none
    bool FPeriodoActivo = false;        // PERIODOACTIVO
    std::string FConcepto;              // CONCEPTO
    int32_t FNumLin = 0;                // NUMLIN_
    bool FNuevo = true;
    bool FCargado = false;
    bool FModificado = false;
    TTarifaVenta* FTarifa = nullptr;    // TARIFA_; the owning price list, not owned
    std::unique_ptr<TArticulo> FArticulo;       // ARTICULO_, DESGLOSE_
    std::unique_ptr<TIva> FIva;                 // IVA_
    std::unique_ptr<TFamilia> FFamiliaSubFamilia;
    std::unique_ptr<TSubFamilia> FSubFamilia;   // SUBFAMILIA_
    std::unique_ptr<TFamilia> FFamilia;         // FAMILIA_
};
