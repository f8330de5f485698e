// The cards of the settings screen, column by column, in the order shown. A new card is
// one component and one line here; `needsCompany` hides it while no company is active.
import type { ComponentType } from "react";
import { AccountMappingCard } from "./AccountMappingCard";
import { ActivityCard } from "./ActivityCard";
import { AnafCard } from "./AnafCard";
import { BackupCard, GdprCard } from "./BackupCards";
import { CompanyCard } from "./CompanyCard";
import { DividendRatesCard } from "./DividendRatesCard";
import { FeedbackCard } from "./FeedbackCard";
import { PayrollConfigCard } from "./PayrollConfigCard";
import { PayrollRatesCard } from "./PayrollRatesCard";
import { PeriodLocksCard } from "./PeriodLocksCard";
import { AppInfoCard, AppearanceCard, NotificationsCard, SystemCard } from "./PreferenceCards";
import { ProductGroupsCard } from "./ProductGroupsCard";
import { SmartbillCard } from "./SmartbillCard";
import { TemplateCard } from "./TemplateCard";
import { VatHistoryCard } from "./VatHistoryCard";

export interface CardSpec {
  id: string;
  component: ComponentType;
  needsCompany?: boolean;
}

export const LEFT_CARDS: CardSpec[] = [
  { id: "anaf", component: AnafCard },
  { id: "company", component: CompanyCard },
  { id: "vat", component: VatHistoryCard },
  { id: "periodLocks", component: PeriodLocksCard, needsCompany: true },
  { id: "accountMapping", component: AccountMappingCard, needsCompany: true },
  { id: "productGroups", component: ProductGroupsCard, needsCompany: true },
  { id: "payrollConfig", component: PayrollConfigCard, needsCompany: true },
  { id: "payrollRates", component: PayrollRatesCard },
  { id: "dividendRates", component: DividendRatesCard },
  { id: "backup", component: BackupCard },
  { id: "gdpr", component: GdprCard },
  { id: "activity", component: ActivityCard },
];

export const RIGHT_CARDS: CardSpec[] = [
  { id: "template", component: TemplateCard },
  { id: "smartbill", component: SmartbillCard },
  { id: "appearance", component: AppearanceCard },
  { id: "notifications", component: NotificationsCard },
  { id: "feedback", component: FeedbackCard },
  { id: "appInfo", component: AppInfoCard },
  { id: "system", component: SystemCard },
];

export function shownCards(cards: CardSpec[], hasCompany: boolean): CardSpec[] {
  return cards.filter((c) => hasCompany || !c.needsCompany);
}
