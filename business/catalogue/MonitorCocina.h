#pragma once
// A kitchen display (MONITORCOCINA, key CODMON_): its mode, order width,
// alerts, preparation time, hours of finished orders, the fonts of order
// headers and contents and the room it serves: construction, reading,
// inserting and updating a row, the look-up by code or description, and the
// copy an article makes of its displays.
#include <cstdint>
#include <string>

#include "business/masterdata/DispositivoSalida.h"
#include "business/masterdata/Fuente.h"

class TMonitorCocina : public TDispositivoSalida {
public:
    // The system colour of window text, as the colour value stores it.
    static constexpr int32_t ColorTextoVentana = static_cast<int32_t>(0xFF000008u);

    TMonitorCocina();

    // Back to a new display: every field to its default, then the device
    // reset. Nothing of the display held before reaches the next insert.
    void Limpiar() override;
    // The row of the code with every column; a room of 0 or less is stored
    // as NULL. Font styles are not stored. Errors of the database (an
    // existing code) reach the caller.
    int Insertar(db::Statement& statement) override;
    // The row of the code rewritten, the same values as Insertar; 0 rows
    // when the code has none.
    int Actualizar(db::Statement& statement) override;
    // Clears, then reads every column of a MONITORCOCINA row; finished
    // hours below 1 read as 4, a font without name keeps its default.
    void LeerDeDataSet(db::Query& dataset) override;
    // By code, or by description when porTextoAlternativo.
    bool BuscarCodigo(db::Query& query, bool porTextoAlternativo) override;

    // Copies every setting and frees this display's routed articles.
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
    void SetTipoAviso(int16_t v) { FTipoAviso = v; }
    void SetPathSonidoAviso(const std::string& v) { FPathSonidoAviso = v; }
    void SetTextoTTSAviso(const std::string& v) { FTextoTTSAviso = v; }
    void SetMaxTiempoPreparacion(int16_t v) { FMaxTiempoPreparacion = v; }
    void SetUltHoraFinal(int16_t v) { FUltHoraFinal = v; }
    void SetIdxVoice(int16_t v) { FIdxVoice = v; }
    void SetFuenteCabecera(const TFuente& v) { FFuenteCabecera = v; }
    void SetFuenteContenido(const TFuente& v) { FFuenteContenido = v; }
    void SetAnchoComanda(int16_t v) { FAnchoComanda = v; }
    void SetSalon(int32_t v) { FSalon = v; }

private:
    void AsignarParametros(db::Statement& statement) const;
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
