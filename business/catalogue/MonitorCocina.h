#pragma once
// A kitchen display (MONITORCOCINA, key CODMON_): its mode, order width,
// alerts, preparation time, hours of finished orders, the fonts of order
// headers and contents and the room it serves. So far what articles need of
// it: construction, reading a row, the look-up by code or description, and
// the copy an article makes of its displays.
#include <cstdint>
#include <string>

#include "business/masterdata/DispositivoSalida.h"
#include "business/masterdata/Fuente.h"

class TMonitorCocina : public TDispositivoSalida {
public:
    // The system colour of window text, as the colour value stores it.
    static constexpr int32_t ColorTextoVentana = static_cast<int32_t>(0xFF000008u);

    TMonitorCocina();

    // Mode, alert, finished hours, fonts and room to their defaults, then
    // the device reset; preparation time, order width and voice stay.
    void Limpiar() override;
    // Clears, then reads every column of a MONITORCOCINA row; finished
    // hours below 1 read as 4, a font without name keeps its default.
    void LeerDeDataSet(db::Query& dataset) override;
    // By code, or by description when porTextoAlternativo.
    bool BuscarCodigo(db::Query& query, bool porTextoAlternativo) override;

    // Copies the settings and frees this display's routed articles.
    TMonitorCocina& Asignar(const TMonitorCocina& otro);

    int16_t GetModo() const { return FModo; }
    int16_t GetTipoAviso() const { return FTipoAviso; }
    const std::string& GetPathSonidoAviso() const { return FPathSonidoAviso; }
    const std::string& GetTextoTTSAviso() const { return FTextoTTSAviso; }
    int16_t GetMaxTiempoPreparacion() const { return FMaxTiempoPreparacion; }
    int16_t GetUltHoraFinal() const { return FUltHoraFinal; }
    int16_t GetAnchoComanda() const { return FAnchoComanda; }
    int16_t GetIdxVoice() const { return FIdxVoice; }
    const TFuente& GetFuenteCabecera() const { return FFuenteCabecera; }
    const TFuente& GetFuenteContenido() const { return FFuenteContenido; }
    int32_t GetSalon() const { return FSalon; }
    void SetModo(int16_t v) { FModo = v; }
    void SetAnchoComanda(int16_t v) { FAnchoComanda = v; }
    void SetSalon(int32_t v) { FSalon = v; }

private:
    static void FuentePorDefecto(TFuente& fuente);
    void LeerFuente(db::Query& ds, const char* nombre, const char* color, const char* tamano, TFuente& fuente);

    int16_t FModo = 0;                  // MODO
    int16_t FTipoAviso = 1;             // TIPOAVISO
    std::string FPathSonidoAviso;       // PATHSONIDOAVISO
    std::string FTextoTTSAviso;         // TEXTOTTSAVISO
    int16_t FMaxTiempoPreparacion = 0;  // MAXTIEMPOPREPARACION
    int16_t FUltHoraFinal = 4;          // ULTHORAFINAL
    int16_t FAnchoComanda = 270;        // ANCHOCOMANDA
    int16_t FIdxVoice = 0;              // IDXVOICE
    TFuente FFuenteCabecera;            // HEADERFONT*
    TFuente FFuenteContenido;           // CONTENTFONT*
    int32_t FSalon = 0;                 // SALON_
};
