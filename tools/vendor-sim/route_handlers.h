#pragma once

#include "tools/vendor-sim/fault_rule.h"
#include "tools/vendor-sim/http_request.h"
#include "tools/vendor-sim/http_response.h"

namespace devbench::sim {

class SimService;

// Each handler answers one route. fault is the rule chosen for this request, or null; the
// handlers act on the faults that change content (tokens, digests, addresses), the service
// applies the rest.
HttpResponse HandleToken(SimService& service, const HttpRequest& request, const FaultRule* fault);
HttpResponse HandleDeveloperInfo(SimService& service, const HttpRequest& request,
                                 const FaultRule* fault);
HttpResponse HandleUpdateCheck(SimService& service, const HttpRequest& request,
                               const FaultRule* fault);
HttpResponse HandleDownloadInfo(SimService& service, const HttpRequest& request,
                                const FaultRule* fault);
HttpResponse HandleOfflineInfo(SimService& service, const HttpRequest& request,
                               const FaultRule* fault);
HttpResponse HandleFileDownload(SimService& service, const HttpRequest& request,
                                const FaultRule* fault);
HttpResponse HandlePackageDownload(SimService& service, const HttpRequest& request,
                                   const FaultRule* fault);
// /__sim/faults, /__sim/settings, /__sim/tokens/expire; loopback peers only.
HttpResponse HandleControl(SimService& service, const HttpRequest& request);

}  // namespace devbench::sim
