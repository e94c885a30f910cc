// Replaced as the subsystem fills.
namespace vesk::qrv {}
