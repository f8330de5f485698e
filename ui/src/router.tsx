import { type QueryClient, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import {
  createMemoryHistory,
  createRootRouteWithContext,
  createRoute,
  createRouter,
  lazyRouteComponent,
  RouterProvider,
} from "@tanstack/react-router";
import { DashboardPage } from "./screens/dashboard/DashboardPage";
import { Layout } from "./screens/layout/Layout";
import { localMonth } from "./lib/format";
import { journalPageQuery } from "./screens/gl/journalPage";
import { monthRange } from "./screens/gl/ledger";
import { useAppState } from "./state/appState";

const rootRoute = createRootRouteWithContext<{ queryClient: QueryClient }>()({ component: Layout });

// A screen loaded on first use, from its own chunk.
function lazy<M extends Record<string, unknown>>(
  path: string,
  load: () => Promise<M>,
  name: keyof M & string,
  loader?: (queryClient: QueryClient) => void,
) {
  return createRoute({
    getParentRoute: () => rootRoute,
    path,
    component: lazyRouteComponent(load as () => Promise<any>, name),
    // Started, not awaited: the screen shows as soon as its code is in.
    loader: loader && (({ context }) => loader(context.queryClient)),
  });
}

// The ledger opens on the journal of the current month: its first page is read at once.
function readFirstJournalPage(queryClient: QueryClient) {
  const companyId = useAppState.getState().activeCompanyId;
  if (!companyId) return;
  const { from, to } = monthRange(localMonth());
  void queryClient.prefetchQuery(journalPageQuery(companyId, from, to, "", 1));
}

const keepView = (allowed: string[]) => (search: Record<string, unknown>) =>
  typeof search.view === "string" && allowed.includes(search.view) ? { view: search.view } : {};

const REPORT_VIEWS = [
  "tva",
  "etva",
  "d390",
  "d394",
  "d101",
  "d100",
  "salariu",
  "saft",
  "sales-journal",
  "purchase-journal",
  "accounting-export",
  "aging",
  "D301",
  "D700",
  "D710",
];

const routes = [
  // The first screen after sign-in is part of the page's first code: loaded on its own, it
  // cost a request, a script of its own to compile and a render of the empty layout first.
  createRoute({ getParentRoute: () => rootRoute, path: "/", component: DashboardPage }),
  lazy("/companies", () => import("./screens/companies/CompaniesList"), "CompaniesList"),
  lazy("/companies/new", () => import("./screens/companies/CompanyForm"), "CompanyNew"),
  lazy("/companies/$id", () => import("./screens/companies/CompanyForm"), "CompanyDetail"),
  lazy("/companies/$id/edit", () => import("./screens/companies/CompanyForm"), "CompanyEdit"),
  createRoute({
    getParentRoute: () => rootRoute,
    path: "/invoices",
    validateSearch: keepView(["storned"]),
    component: lazyRouteComponent(() => import("./screens/invoices/InvoicesPage"), "InvoicesPage"),
  }),
  lazy("/invoices/new", () => import("./screens/invoices/InvoiceForm"), "InvoiceNewPage"),
  lazy("/invoices/$id/edit", () => import("./screens/invoices/InvoiceForm"), "InvoiceEditPage"),
  lazy("/invoices/$id", () => import("./screens/invoices/InvoiceDetailPage"), "InvoiceDetailPage"),
  lazy("/received", () => import("./screens/payments/received/ReceivedPage"), "ReceivedPage"),
  lazy("/etransport", () => import("./screens/anaf/EtransportPage"), "EtransportPage"),
  lazy("/received/$id", () => import("./screens/payments/received/ReceivedDetailPage"), "ReceivedDetailPage"),
  lazy("/notifications", () => import("./screens/notifications/NotificationsPage"), "NotificationsPage"),
  lazy("/contacts", () => import("./screens/partners/contacts/ContactsScreen"), "ContactsScreen"),
  lazy("/payroll", () => import("./screens/payroll/PayrollPage"), "PayrollPage"),
  lazy("/assets", () => import("./screens/assets/AssetsScreen"), "AssetsScreen"),
  lazy("/dividends", () => import("./screens/dividends/DividendsPage"), "DividendsPage"),
  createRoute({
    getParentRoute: () => rootRoute,
    path: "/products",
    component: lazyRouteComponent(() => import("./screens/partners/products/ProductsPage"), "ProductsPage"),
  }),
  lazy("/receipts", () => import("./screens/retail/ReceiptsPage"), "ReceiptsPage"),
  lazy("/vat-rates", () => import("./screens/partners/vat-rates/VatRatesScreen"), "VatRatesScreen"),
  lazy("/accounts", () => import("./screens/partners/accounts/AccountsScreen"), "AccountsScreen"),
  createRoute({
    getParentRoute: () => rootRoute,
    path: "/reports",
    validateSearch: keepView(REPORT_VIEWS),
    component: lazyRouteComponent(() => import("./screens/reports/ReportsPage"), "ReportsPage"),
  }),
  createRoute({
    getParentRoute: () => rootRoute,
    path: "/settings",
    component: lazyRouteComponent(() => import("./screens/settings/SettingsPage"), "SettingsPage"),
  }),
  lazy("/documents", () => import("./screens/reports/documents/DocumentsPage"), "DocumentsPage"),
  lazy("/help", () => import("./screens/help/HelpPage"), "HelpPage"),
  lazy("/payments", () => import("./screens/payments/PaymentsPage"), "PaymentsPage"),
  lazy("/recurring", () => import("./screens/invoices/RecurringPage"), "RecurringPage"),
  lazy("/contracts", () => import("./screens/sales/ContractsPage"), "ContractsPage"),
  lazy("/quotes", () => import("./screens/sales/QuotesPage"), "QuotesPage"),
  lazy("/orders", () => import("./screens/sales/QuotesPage"), "OrdersPage"),
  lazy("/declarations", () => import("./screens/declarations/DeclarationsPage"), "DeclarationsPage"),
  lazy("/ledger", () => import("./screens/gl/LedgerScreen"), "LedgerScreen", readFirstJournalPage),
  lazy("/bank", () => import("./screens/bank/CashRegisterPage"), "CashRegisterPage"),
  lazy("/bank-import", () => import("./screens/bank/BankImportPage"), "BankImportPage"),
  lazy("/stornate", () => import("./screens/invoices/StornedPage"), "StornedPage"),
  lazy("/gestiuni", () => import("./screens/stock/GestiuniPage"), "GestiuniPage"),
  lazy("/inventory", () => import("./screens/stock/InventoryPage"), "InventoryPage"),
  lazy("/inventory-register", () => import("./screens/stock/InventoryPage"), "InventoryRegisterPage"),
  lazy("/nir", () => import("./screens/stock/NirPage"), "NirPage"),
  lazy("/stock-transfer", () => import("./screens/stock/StockTransferPage"), "StockTransferPage"),
  lazy("/productie", () => import("./screens/production/ProductiePage"), "ProductiePage"),
  lazy("/fiscal-receipts", () => import("./screens/retail/FiscalReceiptsPage"), "FiscalReceiptsPage"),
  lazy("/users", () => import("./screens/companies/UsersScreen"), "UsersScreen"),
  lazy("/payment-instruments", () => import("./screens/bank/PaymentInstrumentsPage"), "PaymentInstrumentsPage"),
  lazy("/deconturi", () => import("./screens/payroll/deconturi/DeconturiPage"), "DeconturiPage"),
  lazy("/avize", () => import("./screens/stock/AvizePage"), "AvizePage"),
  lazy("/dezmembrari", () => import("./screens/production/DezmembrariPage"), "DezmembrariPage"),
  lazy("/accruals", () => import("./screens/adjustments/AccrualsScreen"), "AccrualsScreen"),
  lazy("/provisions", () => import("./screens/adjustments/ProvisionsScreen"), "ProvisionsScreen"),
  lazy("/capital-goods", () => import("./screens/assets/CapitalGoodsScreen"), "CapitalGoodsScreen"),
];

// The screen the next router opens on, taken once: the setup's last step can hand the user
// to the company form.
let startRoute = "/";
export function openOnStart(path: string) {
  startRoute = path;
}

/** Whether the next router opens on the overview. */
export function startsOnOverview(): boolean {
  return startRoute === "/";
}

export function makeRouter(queryClient: QueryClient) {
  const first = startRoute;
  startRoute = "/";
  return createRouter({
    context: { queryClient },
    routeTree: rootRoute.addChildren(routes),
    history: createMemoryHistory({ initialEntries: [first] }),
    defaultPreload: "intent",
    defaultPreloadStaleTime: 0,
  });
}

export function AppRouter() {
  // One router per login: the layout, and with it the event listeners, mount anew.
  const queryClient = useQueryClient();
  const [router] = useState(() => makeRouter(queryClient));
  return <RouterProvider router={router} />;
}
