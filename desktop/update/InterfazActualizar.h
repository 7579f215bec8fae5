#pragma once
// What the update check asks of its window: the status list (a line is a
// time, a text and a kind: 0 information, 1 error, 4 heading, 5 start of a
// download with its progress row, -1 continuation without icon or time), the
// progress row, the release-notes question and closing with success.
#include <cstdint>
#include <string>

class TActualizacion;

class TInterfazActualizar {
public:
    virtual ~TInterfazActualizar() = default;
    virtual void LimpiarEstado() = 0;
    virtual void AgregarEstado(const std::string& hora, const std::string& texto, int tipo) = 0;
    // The release-notes dialog: 6 "&Actualizar", 7 "Cancelar" or Escape,
    // 0 closed any other way.
    virtual int PreguntarNovedades(const TActualizacion& actualizacion, const std::string& mensaje,
                                   const std::string& titulo) = 0;
    // Progress row: the expected size (0 unknown), the bytes so far with the
    // rate text (empty: the rate stays hidden), the end.
    virtual void InicioDescarga(std::uint64_t esperado) = 0;
    virtual void AvanceDescarga(std::uint64_t recibidos, const std::string& velocidad) = 0;
    virtual void FinDescarga() = 0;
    // The check succeeded: the window closes with the result OK.
    virtual void CerrarConExito() = 0;
    // Keeps the window responsive (and its cancel button usable).
    virtual void ProcesarMensajes() = 0;
};
