#include "platform/dos/host.h"

DosServices::DosServices() : host(std::make_unique<DosHost>()) {}
DosServices::~DosServices() = default;
DosServices::DosServices(DosServices&&) noexcept = default;
DosServices& DosServices::operator=(DosServices&&) noexcept = default;

void dos_set_transfer_area(DosServices& dos, uint8_t* area) { dos.transfer_area = area; }
