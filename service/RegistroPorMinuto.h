#pragma once
// A log record that a flood of calls could repeat at every call (a refused
// call, a database that does not open for any of them): the first of a
// minute is written as it stands; the others of that minute are counted and
// written as one summary record, at the first one after the minute or when
// the server stops (Cerrar). Safe from any thread.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

class TRegistroPorMinuto {
public:
    using TReloj = std::function<std::chrono::steady_clock::time_point()>;
    // Writes one record.
    using TEscribir = std::function<void(const std::string& registro)>;
    // The summary record from the count and the detail of the last one
    // counted.
    using TResumen = std::function<std::string(long long contados, const std::string& ultimo)>;

    TRegistroPorMinuto(TEscribir escribir, TResumen resumen);
    ~TRegistroPorMinuto();
    TRegistroPorMinuto(const TRegistroPorMinuto&) = delete;
    TRegistroPorMinuto& operator=(const TRegistroPorMinuto&) = delete;

    // `registro` is written when it is the first of its minute; otherwise it
    // is counted, `detalle` standing for it in the summary.
    void Registrar(const std::string& registro, const std::string& detalle);
    // One more that is counted and never written on its own (the caller
    // knows it was logged before): it opens a minute when none is open.
    void Contar(const std::string& detalle);
    // Writes the count not yet written.
    void Cerrar();

    void SetReloj(TReloj reloj);

private:
    // The summary to write; the mutex is held. Empty when nothing was counted.
    std::string Resumen() const;

    TEscribir FEscribir;
    TResumen FResumen;
    std::mutex FMutex;
    TReloj FReloj;
    bool FAbierto = false;
    std::chrono::steady_clock::time_point FInicio{};
    long long FContados = 0;
    std::string FUltimo;
};
